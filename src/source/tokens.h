// Cutting a line into tokens, each with its own delimiter set, as the C
// library's strtok does: leading delimiters are passed over, the token runs up
// to the next delimiter, and that delimiter is used up with it.  A line end
// (carriage return or line feed) always ends a token, whether or not the set
// names it.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace vexo {

/// A set of delimiters as a table of 256 bits; a line end is always in it.
class DelimiterSet {
 public:
  constexpr explicit DelimiterSet(std::string_view delimiters) {
    Add('\r');
    Add('\n');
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

class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  /// The next token, or nothing when only delimiters are left.
  std::optional<std::string_view> Next(std::string_view delimiters) { return Next(DelimiterSet(delimiters)); }
  /// The same with a set made beforehand.
  std::optional<std::string_view> Next(const DelimiterSet& set) {
    while (pos_ < text_.size() && set.Has(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return std::nullopt;
    size_t start = pos_;
    while (pos_ < text_.size() && !set.Has(text_[pos_])) ++pos_;
    std::string_view token = text_.substr(start, pos_ - start);
    if (pos_ < text_.size()) ++pos_;
    return token;
  }

  /// Where the next token search begins.
  size_t Position() const { return pos_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace vexo
