#include "lsp/text.h"

namespace vexo {

namespace {

/// The length of the UTF-8 sequence at `text[at]` (1 for a byte that
/// begins none) and the code point it gives.
size_t Utf8Sequence(std::string_view text, size_t at, uint32_t& code) {
  auto b = static_cast<unsigned char>(text[at]);
  size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0 || at + n > text.size()) {
    code = 0xFFFD;
    return 1;
  }
  code = n == 1 ? b : n == 2 ? (b & 0x1Fu) : n == 3 ? (b & 0x0Fu) : (b & 0x07u);
  for (size_t i = 1; i < n; ++i) {
    auto c = static_cast<unsigned char>(text[at + i]);
    if ((c >> 6) != 2) {
      code = 0xFFFD;
      return 1;
    }
    code = (code << 6) | (c & 0x3Fu);
  }
  return n;
}

}  // namespace

CodePageMap::CodePageMap(const CodePage& page) : page_(page) {
  if (page_.utf8()) return;
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    std::string u = page_.ToUtf8(one);
    uint32_t code = 0;
    Utf8Sequence(u, 0, code);
    utf8_[static_cast<size_t>(b)] = static_cast<uint8_t>(u.size());
    utf16_[static_cast<size_t>(b)] = code > 0xFFFF ? 2 : 1;
    if (code != 0xFFFD) bytes_.emplace(u, static_cast<char>(b));
  }
}

void CodePageMap::Character(std::string_view text, size_t at, size_t& length, size_t& utf16, size_t& utf8) const {
  if (!page_.utf8()) {
    auto b = static_cast<unsigned char>(text[at]);
    length = 1;
    utf16 = utf16_[b];
    utf8 = utf8_[b];
    return;
  }
  uint32_t code = 0;
  length = Utf8Sequence(text, at, code);
  utf16 = code > 0xFFFF ? 2 : 1;
  // A byte of no sequence reaches the client as U+FFFD.
  utf8 = code == 0xFFFD && length == 1 ? 3 : length;
}

size_t CodePageMap::Units(std::string_view bytes, PositionEncoding encoding) const {
  size_t units = 0;
  for (size_t at = 0; at < bytes.size();) {
    size_t length = 0, utf16 = 0, utf8 = 0;
    Character(bytes, at, length, utf16, utf8);
    units += encoding == PositionEncoding::Utf16 ? utf16 : utf8;
    at += length;
  }
  return units;
}

size_t CodePageMap::BytesOf(std::string_view bytes, size_t units, PositionEncoding encoding) const {
  size_t at = 0;
  size_t seen = 0;
  while (at < bytes.size() && seen < units) {
    size_t length = 0, utf16 = 0, utf8 = 0;
    Character(bytes, at, length, utf16, utf8);
    seen += encoding == PositionEncoding::Utf16 ? utf16 : utf8;
    at += length;
  }
  return at;
}

std::string CodePageMap::FromUtf8(std::string_view text, bool& exact) const {
  exact = true;
  if (page_.utf8()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    uint32_t code = 0;
    size_t n = Utf8Sequence(text, at, code);
    auto found = bytes_.find(std::string(text.substr(at, n)));
    if (found != bytes_.end()) {
      out += found->second;
    } else {
      out += '?';
      exact = false;
    }
    at += n;
  }
  return out;
}

SourceText::SourceText(std::string bytes) : bytes_(std::move(bytes)) {
  starts_.push_back(0);
  for (size_t i = 0; i < bytes_.size(); ++i) {
    if (bytes_[i] == '\n') starts_.push_back(i + 1);
  }
}

std::string_view SourceText::Line(size_t n) const {
  if (n >= starts_.size()) return {};
  size_t start = starts_[n];
  size_t end = n + 1 < starts_.size() ? starts_[n + 1] - 1 : bytes_.size();
  if (end > start && bytes_[end - 1] == '\r') --end;
  return std::string_view(bytes_).substr(start, end - start);
}

size_t SourceText::Offset(size_t line, size_t column, const CodePageMap& map, PositionEncoding encoding) const {
  if (line >= starts_.size()) return bytes_.size();
  return starts_[line] + map.BytesOf(Line(line), column, encoding);
}

}  // namespace vexo
