// Source line routines shared by every report that reads program text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexo {

/// ASCII character classes; bytes above 127 belong to none.
constexpr bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

namespace detail {
/// The classes of every byte, looked up at once.
struct WordClasses {
  static constexpr uint8_t kStart = 1;
  static constexpr uint8_t kChar = 2;
  static constexpr uint8_t kWhite = 4;
  uint8_t of[256] = {};
  constexpr WordClasses() {
    for (int i = 0; i < 256; ++i) {
      auto c = static_cast<unsigned char>(i);
      bool letter = IsAsciiLetter(c);
      bool start = letter || c == '\\' || c == '.' || c == '_' || c == '&';
      bool word = letter || IsAsciiDigit(c) || c == '\\' || c == ':' || c == '&' || c == '_' || c == '.';
      bool white = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
      of[i] = static_cast<uint8_t>((start ? kStart : 0) | (word ? kChar : 0) | (white ? kWhite : 0));
    }
  }
};
inline constexpr WordClasses kWordClasses{};
}  // namespace detail

/// A blank, tab, line feed, vertical tab, form feed or CR.
constexpr bool IsWhite(unsigned char c) { return (detail::kWordClasses.of[c] & detail::WordClasses::kWhite) != 0; }
/// A letter, or one of backslash, point, underscore, ampersand.
constexpr bool IsWordStart(unsigned char c) { return (detail::kWordClasses.of[c] & detail::WordClasses::kStart) != 0; }
/// A letter, a digit, or one of backslash, colon, ampersand, underscore, point.
constexpr bool IsWordChar(unsigned char c) { return (detail::kWordClasses.of[c] & detail::WordClasses::kChar) != 0; }

/// Position of the first character that is not white space (the end when
/// there is none).  The text ends at its end or at a NUL.
inline size_t SkipBlanks(std::string_view text, size_t from = 0) {
  size_t i = from;
  while (i < text.size() && IsWhite(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}
/// Where a number's digits may begin: after white space and a sign, as the
/// C library's atoi reads them (the configuration, screen formats), or at
/// the first character (the digits of a switch such as P80/66).
enum class NumberStart { AfterBlanksAndSign, AtOnce };

/// The number at the start of `text`: the leading digits (none gives 0);
/// its magnitude is held at `limit`, so that no number overflows.
inline int64_t LeadingNumber(std::string_view text, int64_t limit,
                             NumberStart start = NumberStart::AfterBlanksAndSign) {
  size_t i = 0;
  bool negative = false;
  if (start == NumberStart::AfterBlanksAndSign) {
    i = SkipBlanks(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  }
  int64_t value = 0;
  for (; i < text.size() && IsAsciiDigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) value = limit;
  }
  return negative ? -value : value;
}

/// The count of characters when the text is only spaces (at most 255); 0
/// when it is empty or holds another character within its first 255.
int AllBlank(std::string_view text);
/// Removes every occurrence of `c`.
void RemoveChar(std::string& text, char c);
/// How WrapText breaks a line: the text's width, the indent of the
/// continuation lines, and the listing's nesting (each level a
/// `levelChar` and tablength - 1 blanks).
struct WrapStyle {
  long textWidth = 64;
  int wrapIndent = 7;
  int indentLevel = 0;
  char levelChar = ' ';
  int tablength = 2;
};

/// Copies a source line into `out`, broken into lines no wider than the
/// style's width (at a blank or punctuation within the last 12 characters,
/// else hard), each continuation indented; the line's last line feed is
/// removed from `line`.  Returns the number of lines made.
int WrapText(const WrapStyle& style, std::string& line, std::string& out);

}  // namespace vexo
