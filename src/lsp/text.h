// The texts of the language server: program files as bytes in the
// application's code page, cut into lines, and the exact map between the
// client's columns (UTF-16 or UTF-8 code units) and those bytes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/encoding.h"

namespace vexo {

enum class PositionEncoding { Utf16, Utf8 };

/// The characters of a code page both ways: each byte's width in the
/// client's code units, and UTF-8 text back into bytes.
class CodePageMap {
 public:
  explicit CodePageMap(const CodePage& page);
  /// The code units `bytes` take in the client's encoding.
  size_t Units(std::string_view bytes, PositionEncoding encoding) const;
  /// The bytes of `bytes` that the first `units` code units cover; a unit
  /// inside a character counts the character whole; past the end, all.
  size_t BytesOf(std::string_view bytes, size_t units, PositionEncoding encoding) const;
  /// UTF-8 text in the code page's bytes; a character the code page has no
  /// byte for becomes '?' and clears `exact`.
  std::string FromUtf8(std::string_view text, bool& exact) const;
  /// Bytes in the code page as UTF-8.
  std::string ToUtf8(std::string_view bytes) const { return page_.ToUtf8(bytes); }

 private:
  /// The length of the character at `text[at]` and its code units.
  void Character(std::string_view text, size_t at, size_t& length, size_t& utf16, size_t& utf8) const;
  CodePage page_;
  std::array<uint8_t, 256> utf16_{};
  std::array<uint8_t, 256> utf8_{};
  std::unordered_map<std::string, char> bytes_;
};

/// A program's text as bytes, and where each of its lines begins.  Lines
/// end at LF; a CR before it is no part of the line.
class SourceText {
 public:
  SourceText() : SourceText(std::string()) {}
  explicit SourceText(std::string bytes);
  const std::string& Bytes() const { return bytes_; }
  size_t LineCount() const { return starts_.size(); }
  /// Line `n` (from 0) without its end; empty past the last line.
  std::string_view Line(size_t n) const;
  /// The byte offset in the text of a client's position (line, column);
  /// a column past the line's end stands at its end, a line past the text's
  /// end at the text's end.
  size_t Offset(size_t line, size_t column, const CodePageMap& map, PositionEncoding encoding) const;

 private:
  std::string bytes_;
  std::vector<size_t> starts_;
};

}  // namespace vexo
