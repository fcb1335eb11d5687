// The tokens of a cleaned statement (comments out, strings emptied), cut
// once and read by both passes over it: the command pass (definitions,
// calls, file references) and the names scan.
#pragma once
#include <algorithm>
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
/// Where the characters of a cleaned statement stand in its file: runs of
/// the statement, each from a place on at a physical line and byte column
/// (both counted from 1), one column a character within a run.  Comments
/// and the texts of strings are out of the statement, and a continued
/// statement spans lines: a new run begins at each such cut.
class StatementPlaces {
 public:
  struct Place {
    uint32_t line = 0;  // 0: not known
    uint32_t column = 0;
  };
  void Clear() { runs_.clear(); }
  /// The characters from `at` on stand at `line` from `column` on.
  void Add(size_t at, uint32_t line, size_t column) {
    const uint32_t a = Narrow(at);
    const uint32_t c = Narrow(column);
    if (runs_.empty()) {
      runs_.push_back({a, line, c});
      return;
    }
    {
      const Run& last = runs_.back();
      if (last.line == line && a >= last.at && c - last.column == a - last.at && c >= last.column) return;
      if (last.at == a) runs_.pop_back();
    }
    runs_.push_back({a, line, c});
  }
  /// The place of the statement's character `at` (line 0 when no run
  /// holds it).
  Place At(size_t at) const {
    const uint32_t a = Narrow(at);
    auto it = std::upper_bound(runs_.begin(), runs_.end(), a, [](uint32_t v, const Run& r) { return v < r.at; });
    if (it == runs_.begin()) return {};
    --it;
    return {it->line, Narrow(size_t{it->column} + (a - it->at))};
  }

 private:
  static uint32_t Narrow(size_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }
  struct Run {
    uint32_t at;
    uint32_t line;
    uint32_t column;
  };
  std::vector<Run> runs_;
};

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
