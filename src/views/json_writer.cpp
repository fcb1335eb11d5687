#include "views/json_writer.h"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

namespace vexo {

namespace {

/// The output goes to the sink in pieces of about this size.
constexpr size_t kFlushAt = size_t{1} << 16;

/// What a byte of a text asks for: written as it is, escaped, or looked at
/// as a byte past ASCII.
enum ByteClass : uint8_t { kPlain, kEscaped, kHigh };

constexpr std::array<uint8_t, 256> ByteClasses() {
  std::array<uint8_t, 256> classes{};
  for (size_t b = 0; b < 256; ++b) {
    classes[b] = b < 0x20 || b == '"' || b == '\\' ? kEscaped : b >= 0x80 ? kHigh : kPlain;
  }
  return classes;
}

constexpr std::array<uint8_t, 256> kByteClass = ByteClasses();

}  // namespace

JsonWriter::JsonWriter(const CodePage& page, Sink sink) : page_(page), sink_(std::move(sink)), lineBreak_(",\n") {
  out_.reserve(kFlushAt + kFlushAt / 4);
}

void JsonWriter::Item() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (counts_.empty()) return;  // the document itself
  if (out_.size() >= kFlushAt) {
    sink_(out_);
    out_.clear();
  }
  const size_t width = 2 * counts_.size();
  if (lineBreak_.size() < 2 + width) lineBreak_.resize(2 + width, ' ');
  // The first member follows its bracket: no comma.
  const bool first = counts_.back()++ == 0;
  out_.append(lineBreak_.data() + (first ? 1 : 0), (first ? 1 : 2) + width);
}

void JsonWriter::Key(std::string_view key) {
  Item();
  Quoted(key, HighBytes::Utf8);
  out_.append(": ");
  afterKey_ = true;
}

void JsonWriter::Open(char bracket) {
  Item();
  out_ += bracket;
  counts_.push_back(0);
}

void JsonWriter::Close(char bracket) {
  const uint32_t members = counts_.back();
  counts_.pop_back();
  if (members > 0) out_.append(lineBreak_.data() + 1, 1 + 2 * counts_.size());
  out_ += bracket;
}

void JsonWriter::Finish() {
  out_ += '\n';
  sink_(out_);
  out_.clear();
}

void JsonWriter::Quoted(std::string_view text, HighBytes high) {
  const size_t start = out_.size();
  out_ += '"';
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* run = p;
  bool checked = false;  // the text is valid UTF-8
  while (p < end) {
    const auto c = static_cast<unsigned char>(*p);
    const uint8_t what = kByteClass[c];
    if (what == kPlain) {
      ++p;
      continue;
    }
    if (what == kHigh) {
      if (!checked) {
        if (high == HighBytes::CodePage || !IsValidUtf8(text)) {
          out_.resize(start);
          if (high == HighBytes::Utf8) {
            // Each byte of no valid sequence replaced as the library does.
            out_ += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
          } else {
            Quoted(page_.ToUtf8(text), HighBytes::Utf8);
          }
          return;
        }
        checked = true;
      }
      ++p;
      continue;
    }
    out_.append(run, static_cast<size_t>(p - run));
    switch (c) {
      case '"': out_.append("\\\""); break;
      case '\\': out_.append("\\\\"); break;
      case '\b': out_.append("\\b"); break;
      case '\f': out_.append("\\f"); break;
      case '\n': out_.append("\\n"); break;
      case '\r': out_.append("\\r"); break;
      case '\t': out_.append("\\t"); break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out_.append(escape, sizeof escape);
        break;
      }
    }
    run = ++p;
  }
  out_.append(run, static_cast<size_t>(end - run));
  out_ += '"';
}

void JsonWriter::Double(double value) {
  // The library's shortest form ("2.0", "1e+20"; null when not finite).
  out_ += nlohmann::json(value).dump();
}

}  // namespace vexo
