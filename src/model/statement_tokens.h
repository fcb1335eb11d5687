// The tokens of a cleaned statement (comments out, strings emptied), cut
// once and read by both passes over it: the command pass (definitions,
// calls, file references) and the names scan.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vexo {

struct Token {
  enum Type : uint8_t { Name, Macro, Op, Other } type = Other;
  /// Where it stands in the statement: a macro's name without its '&', an
  /// emptied string as an empty text where it begins.
  std::string_view text;
};

/// A statement's tokens: names, macros (&name) and operators; numbers,
/// logical constants (.T., .AND.) and emptied strings are "other".  They
/// are cut as far as they are asked for, so that a pass that reads only a
/// statement's first words cuts no more; the room is kept from statement
/// to statement.
class StatementTokens {
 public:
  /// Starts on `text`, which must outlive the reading.
  void Reset(std::string_view text) {
    text_ = text;
    pos_ = 0;
    count_ = 0;
  }
  std::string_view Text() const { return text_; }
  /// Whether the statement has a token `i` (cut as far as it).
  bool Has(size_t i) {
    if (i < count_) return true;
    CutUntil(i + 1);
    return i < count_;
  }
  /// Token `i`, once Has(i) or All() said it is there.
  const Token& operator[](size_t i) const { return tokens_[i]; }
  /// The number of tokens, every one cut.
  size_t All() {
    CutUntil(SIZE_MAX);
    return count_;
  }
  const Token* data() const { return tokens_.data(); }

 private:
  /// Cuts tokens until `want` are there or the statement ends.
  void CutUntil(size_t want);

  std::string_view text_;
  size_t pos_ = 0;    // where cutting goes on
  size_t count_ = 0;  // the tokens cut
  std::vector<Token> tokens_;
};

}  // namespace vexo
