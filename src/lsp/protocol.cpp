/*
 * Splits a byte stream into messages framed by a Content-Length header, and frames bodies the same
 * way. Next reads the header through Byte, then takes the body in chunks from the buffer that Byte
 * refills; both share `buffer_` and `at_`, so bytes left over from one message begin the next. A
 * stream that ends midway gives End, even with part of a body read.
 */
#include "lsp/protocol.h"

#include <algorithm>
#include <charconv>

namespace vexo {

// Refills the buffer only once it is used up. The unsigned cast keeps a 0xFF byte (255) apart from
// the -1 that tells the end.
int MessageReader::Byte() {
  if (at_ == buffer_.size()) {
    buffer_.resize(65536);
    size_t n = source_(buffer_.data(), buffer_.size());
    buffer_.resize(n);
    at_ = 0;
    if (n == 0) return -1;
  }
  return static_cast<unsigned char>(buffer_[at_++]);
}

namespace {

/// The header's name, letter case ignored.
bool IsHeader(std::string_view line, std::string_view name) {
  // `name` must be in lower case, as only the line's letters are folded.
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char a = line[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
    if (a != name[i]) return false;
  }
  return true;
}

}  // namespace

MessageReader::Status MessageReader::Next(std::string& body, std::string& problem) {
  body.clear();
  problem.clear();
  // The header block, up to its blank line.
  std::string line;
  size_t headerBytes = 0;
  bool any = false;
  bool haveLength = false;
  bool badLength = false;
  unsigned long long length = 0;
  for (;;) {
    int c = Byte();
    if (c < 0) return Status::End;
    if (++headerBytes > kMostHeaderBytes) {
      // No end of the header in sight: the bytes up to the next blank line
      // are passed over.
      problem = "a header longer than " + std::to_string(kMostHeaderBytes) + " bytes";
      int last = c;
      for (;;) {
        int d = Byte();
        if (d < 0) return Status::End;
        if (d == '\n' && last == '\n') return Status::BadHeader;
        // CR is not kept in `last`, so CR LF CR LF ends the header just as LF LF does.
        if (d != '\r') last = d;
      }
    }
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      if (!any) continue;  // blank lines between messages
      break;
    }
    any = true;
    if (IsHeader(line, "content-length")) {
      std::string_view v(line);
      v.remove_prefix(15);
      while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
      while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), length);
      // "12x" stops at the x and an overflowing number sets `ec`: both are bad. The last
      // Content-Length line decides.
      badLength = ec != std::errc() || end != v.data() + v.size() || v.empty();
      haveLength = !badLength;
    }
    line.clear();
  }
  if (!haveLength) {
    problem = badLength ? "a Content-Length that is no number" : "a header without Content-Length";
    return Status::BadHeader;
  }
  if (length > most_) {
    problem = "a Content-Length of " + std::to_string(length) + " bytes, above the bound of " + std::to_string(most_);
    // The body is still consumed, so that the next call starts at the header after it.
    unsigned long long left = length;
    while (left > 0) {
      if (at_ == buffer_.size()) {
        if (Byte() < 0) return Status::End;
        --left;
        continue;
      }
      size_t take = static_cast<size_t>(std::min<unsigned long long>(left, buffer_.size() - at_));
      at_ += take;
      left -= take;
    }
    return Status::TooLong;
  }
  // Reserved only after the check against `most_`, which bounds what a header can make this
  // allocate.
  body.reserve(static_cast<size_t>(length));
  while (body.size() < length) {
    if (at_ == buffer_.size()) {
      int c = Byte();
      if (c < 0) return Status::End;
      body += static_cast<char>(c);
      continue;
    }
    size_t take = std::min(static_cast<size_t>(length) - body.size(), buffer_.size() - at_);
    body.append(buffer_, at_, take);
    at_ += take;
  }
  return Status::Message;
}

std::string FrameMessage(std::string_view body) {
  std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out += body;
  return out;
}

}  // namespace vexo
