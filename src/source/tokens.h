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
//  - The most bytes of a token looked at: no limit, except for the
//    cross-reference's first word, which only ever has to tell NOTE, TEXT
//    and ENDTEXT apart and so reads no more than seven bytes of it.
//  - Where the scan starts: the start of the text, or a given position (the
//    screen map starts at the "@", the tree chart at the first non-blank).
// A NUL is a byte like any other here: the lines of a file never hold one
// (the line reader ends a line at a NUL), so no reader needs a rule for it.
// Quotes never group: a quote is a delimiter or a byte of a token.  The
// readers that want a quoted text (the screen map's SAY, the configuration's
// messages) find its end themselves.
// The scanners that cut by other rules are not this one: the
// cross-reference's word loop (xref/xref.cpp, XrefLine) and the model's word
// scanner and statement lexer (model/model.cpp, model/names.cpp).  Their
// words are runs of word characters, found wherever they start, rather than
// runs between delimiters, and the lexer tells names, macros, numbers,
// strings and operators apart.
#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

namespace vexo {

/// Whether a line end (CR or LF) ends a token whatever the set names.
enum class LineEnds { EndTokens, InToken };

/// A set of delimiters as a table of every byte, looked up at once.
class DelimiterSet {
 public:
  constexpr explicit DelimiterSet(std::string_view delimiters, LineEnds lineEnds = LineEnds::EndTokens) {
    if (lineEnds == LineEnds::EndTokens) {
      Add('\r');
      Add('\n');
    }
    for (char c : delimiters) Add(c);
  }
  constexpr bool Has(char c) const { return of_[static_cast<unsigned char>(c)]; }

 private:
  constexpr void Add(char c) { of_[static_cast<unsigned char>(c)] = true; }
  bool of_[256] = {};
};

class Tokens {
 public:
  static constexpr size_t kWhole = static_cast<size_t>(-1);

  /// The tokens of `text` from position `from` on.
  explicit Tokens(std::string_view text, size_t from = 0)
      : text_(text), pos_(from < text.size() ? from : text.size()) {}

  /// The next token, or nothing when only delimiters are left.  At most
  /// `most` bytes of it are looked at (0 is taken as 1, so that every call
  /// moves on): a longer token is cut there, and the next search begins at
  /// the cut.
  std::optional<std::string_view> Next(const DelimiterSet& set, size_t most = kWhole) {
    while (pos_ < text_.size() && set.Has(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return std::nullopt;
    const size_t start = pos_;
    const size_t room = most == 0 ? 1 : most;
    const size_t stop = room < text_.size() - start ? start + room : text_.size();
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
