#include "views/json_writer.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <utility>

namespace vexo {

namespace {

/// What each byte of a text asks for: 0 to be written as it is, kHigh past
/// ASCII, else the letter of its escape after the backslash ('u' for
/// \u00XX).
constexpr char kHigh = 1;

constexpr std::array<char, 256> Escapes() {
  std::array<char, 256> escapes{};
  for (size_t b = 0; b < 0x20; ++b) escapes[b] = 'u';
  for (size_t b = 0x80; b < 0x100; ++b) escapes[b] = kHigh;
  escapes['\b'] = 'b';
  escapes['\f'] = 'f';
  escapes['\n'] = 'n';
  escapes['\r'] = 'r';
  escapes['\t'] = 't';
  escapes['"'] = '"';
  escapes['\\'] = '\\';
  return escapes;
}

constexpr std::array<char, 256> kEscape = Escapes();

/// Writes at `at` the escape of `c` (kEscape[c] is `escape`, a letter);
/// returns the end.
char* Escape(char* at, char c, char escape) {
  static constexpr char kHex[] = "0123456789abcdef";
  *at++ = '\\';
  *at++ = escape;
  if (escape == 'u') {
    const auto b = static_cast<unsigned char>(c);
    *at++ = '0';
    *at++ = '0';
    *at++ = kHex[b >> 4];
    *at++ = kHex[b & 15];
  }
  return at;
}

/// True when a byte of `text` is past ASCII.
bool HasHighByte(std::string_view text) {
  uint64_t seen = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    seen |= word;
  }
  for (; i < text.size(); ++i) seen |= static_cast<unsigned char>(text[i]);
  return (seen & 0x8080808080808080u) != 0;
}

}  // namespace

JsonWriter::JsonWriter(const CodePage& page, Sink sink)
    : page_(page),
      sink_(std::move(sink)),
      buffer_(new char[kBuffer]),
      lineBreak_(",\n" + std::string(kLineBreak, ' ')) {
  cur_ = buffer_.get();
  limit_ = cur_ + kBuffer;
}

void JsonWriter::Flush() {
  if (cur_ != buffer_.get()) sink_(std::string_view(buffer_.get(), static_cast<size_t>(cur_ - buffer_.get())));
  cur_ = buffer_.get();
}

void JsonWriter::PutLarge(std::string_view text) {
  Flush();
  sink_(text);
}

void JsonWriter::Key(JsonKey key) {
  LineBreak();  // a member: inside an object, after no key
  const std::string_view name = key.text();
  if (name.size() + 4 > kPiece) {
    Quoted(name, HighBytes::Utf8);
    Put(": ");
  } else {
    char* at = Room(name.size() + 4);
    *at++ = '"';
    std::memcpy(at, name.data(), name.size());
    at += name.size();
    *at++ = '"';
    *at++ = ':';
    *at++ = ' ';
    cur_ = at;
  }
  afterKey_ = true;
}

JsonWriter& JsonWriter::Numbers(JsonKey key, std::initializer_list<uint32_t> values) {
  Key(key);
  afterKey_ = false;
  char* at = Room(2 + values.size() * (kDigits + 2));
  *at++ = '[';
  bool first = true;
  for (uint32_t v : values) {
    if (!first) {
      *at++ = ',';
      *at++ = ' ';
    }
    first = false;
    at = std::to_chars(at, at + kDigits, v).ptr;
  }
  *at++ = ']';
  cur_ = at;
  return *this;
}

void JsonWriter::Open(char bracket) {
  Item();
  *Room(1) = bracket;
  ++cur_;
  counts_.push_back(0);
  const size_t n = 2 + 2 * counts_.size() + kLineBreak;
  if (lineBreak_.size() < n) lineBreak_.resize(n, ' ');
}

void JsonWriter::Close(char bracket) {
  const uint32_t members = counts_.back();
  counts_.pop_back();
  if (members > 0) Put(std::string_view(lineBreak_.data() + 1, 1 + 2 * counts_.size()));
  *Room(1) = bracket;
  ++cur_;
}

void JsonWriter::Finish() {
  Put("\n");
  Flush();
}

void JsonWriter::Quoted(std::string_view text, HighBytes high) {
  if (EscapedInPlace(text, false)) return;
  if (HasHighByte(text)) {
    if (high == HighBytes::CodePage || !IsValidUtf8(text)) {
      if (high == HighBytes::Utf8) {
        // Each byte of no valid sequence replaced as the library does.
        Put(nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
      } else {
        // The code page's characters are valid UTF-8.
        const std::string utf8 = page_.ToUtf8(text);
        if (!EscapedInPlace(utf8, true)) Escaped(utf8);
      }
      return;
    }
    if (EscapedInPlace(text, true)) return;
  }
  Escaped(text);
}

bool JsonWriter::EscapedInPlace(std::string_view text, bool high) {
  // A byte takes at most six: \u00XX.
  if (text.size() > kPiece / 6) return false;
  char* at = Room(6 * text.size() + 2);
  *at++ = '"';
  for (const char c : text) {
    const char escape = kEscape[static_cast<unsigned char>(c)];
    if (escape == 0) {
      *at++ = c;
    } else if (escape == kHigh) {
      if (!high) return false;
      *at++ = c;
    } else {
      at = Escape(at, c, escape);
    }
  }
  *at++ = '"';
  cur_ = at;
  return true;
}

void JsonWriter::Escaped(std::string_view text) {
  constexpr size_t kSlice = kPiece / 6;
  char* at = Room(1);
  *at++ = '"';
  cur_ = at;
  while (!text.empty()) {
    const size_t n = std::min(text.size(), kSlice);
    at = Room(6 * n + 1);
    for (size_t i = 0; i < n; ++i) {
      const char c = text[i];
      const char escape = kEscape[static_cast<unsigned char>(c)];
      at = escape == 0 || escape == kHigh ? (*at = c, at + 1) : Escape(at, c, escape);
    }
    cur_ = at;
    text.remove_prefix(n);
  }
  at = Room(1);
  *at++ = '"';
  cur_ = at;
}

void JsonWriter::Double(double value) {
  // The library's shortest form ("2.0", "1e+20"; null when not finite).
  Put(nlohmann::json(value).dump());
}

}  // namespace vexo
