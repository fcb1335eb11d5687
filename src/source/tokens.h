// Cutting a text into tokens, as the C library's strtok does: leading
// delimiters are passed over, the token runs up to the next delimiter, and
// that delimiter is used up with it.  Each call names its own delimiter set.
//
// This is the one tokenizer of the program: the program report, the tree
// chart, the configuration reader, the library list, the screen map, the
// cross-reference's first word and the view file's words all cut their texts
// here.  They differ in the parameters below, and each difference is kept on
// purpose, because the reports that users have depend on it:
//  - The delimiter set, chosen token by token: a control word of VEXO.CFG may
//    hold blanks, a DO target ends at "+" or "-", a SAY argument at "*", and
//    so on.  The sets stand beside the code that uses them.
//  - Whether a line end (CR, LF) ends a token (LineEnds).  It does in every
//    reader of lines, so that no word carries the line end it was read with.
//    The view file's texts are NUL-ended strings of a binary file, not
//    lines: a CR or LF in them is a byte of the name like any other.
//  - Where the text ends (TextEnd): at its size, or at its first NUL for the
//    screen map, which reads its format lines as C strings (a NUL in a
//    program line is kept in the word by the other readers).
//  - The most bytes of a token looked at: no limit, except for the
//    cross-reference's first word, which only ever has to tell NOTE, TEXT
//    and ENDTEXT apart and so reads no more than seven bytes of it.
//  - Where the scan starts: the start of the text, or a given position (the
//    screen map starts at the "@", the tree chart at the first non-blank).
// Quotes never group: a quote is a delimiter or a byte of a token.  The
// readers that want a quoted text (the screen map's SAY, the configuration's
// messages) find its end themselves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vexo {

/// Whether a line end (CR or LF) ends a token whatever the set names.
enum class LineEnds { EndTokens, InToken };

/// A set of delimiters as a table of 256 bits.
class DelimiterSet {
 public:
  constexpr explicit DelimiterSet(std::string_view delimiters, LineEnds lineEnds = LineEnds::EndTokens) {
    if (lineEnds == LineEnds::EndTokens) {
      Add('\r');
      Add('\n');
    }
    for (char c : delimiters) Add(static_cast<unsigned char>(c));
  }
  constexpr bool Has(char ch) const {
    auto c = static_cast<unsigned char>(ch);
    return ((set_[c >> 6] >> (c & 63)) & 1) != 0;
  }

 private:
  constexpr void Add(unsigned char c) { set_[c >> 6] |= uint64_t{1} << (c & 63); }
  uint64_t set_[4] = {};
};

/// Where the text of a Tokens ends: at its size, or at its first NUL byte.
enum class TextEnd { AtSize, AtNul };

class Tokens {
 public:
  static constexpr size_t kWhole = static_cast<size_t>(-1);

  /// The tokens of `text` from position `from` on.
  explicit Tokens(std::string_view text, size_t from = 0, TextEnd end = TextEnd::AtSize)
      : text_(end == TextEnd::AtNul ? text.substr(0, text.find('\0')) : text),
        pos_(from < text_.size() ? from : text_.size()) {}

  /// The next token, or nothing when only delimiters are left.  At most
  /// `most` bytes of it are looked at: a longer token is cut there, and
  /// the next search begins at the cut.
  std::optional<std::string_view> Next(const DelimiterSet& set, size_t most = kWhole) {
    while (pos_ < text_.size() && set.Has(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return std::nullopt;
    const size_t start = pos_;
    const size_t stop = most < text_.size() - start ? start + most : text_.size();
    while (pos_ < stop && !set.Has(text_[pos_])) ++pos_;
    std::string_view token = text_.substr(start, pos_ - start);
    if (pos_ < text_.size() && set.Has(text_[pos_])) ++pos_;  // the delimiter that ended it
    return token;
  }

  /// Where the next token search begins.
  size_t Position() const { return pos_; }

 private:
  std::string_view text_;
  size_t pos_;
};

}  // namespace vexo
