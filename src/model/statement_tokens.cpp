#include "model/statement_tokens.h"

#include <algorithm>

#include "model/name_chars.h"

namespace vexo {

namespace {

/// The end of the run of name characters from `i` on.
inline size_t NameEnd(std::string_view s, size_t i) {
  while (i < s.size() && IsNameChar(s[i])) ++i;
  return i;
}

/// The length of the operator at `i`: two characters for ->, :=, +=, -=,
/// *=, /=, ++, --, ==, <>, !=, <=, >=, else one.
inline size_t OperatorLength(std::string_view s, size_t i) {
  if (i + 1 >= s.size()) return 1;
  const char c = s[i];
  const char d = s[i + 1];
  switch (c) {
    case '-': return d == '>' || d == '=' || d == '-' ? 2 : 1;
    case '+': return d == '=' || d == '+' ? 2 : 1;
    case ':':
    case '*':
    case '/':
    case '=':
    case '!':
    case '>': return d == '=' ? 2 : 1;
    case '<': return d == '=' || d == '>' ? 2 : 1;
    default: return 1;
  }
}

/// The token at `i` (no blank): its type, its text and where the next one
/// may begin.
inline Token CutOne(std::string_view s, size_t& i) {
  const char c = s[i];
  const size_t start = i;
  if (IsNameStart(c)) {
    i = NameEnd(s, i);
    return {Token::Name, s.substr(start, i - start)};
  }
  if (c == '&' && i + 1 < s.size() && IsNameStart(s[i + 1])) {
    i = NameEnd(s, i + 1);
    Token t{Token::Macro, s.substr(start + 1, i - start - 1)};
    if (i < s.size() && s[i] == '.') {
      // &name. ends the macro's variable; the letters after it belong to
      // the macro's text (&prefix.suffix), not to a name of their own.
      ++i;
      while (i < s.size() && IsNameChar(s[i])) ++i;
    }
    return t;
  }
  if (c >= '0' && c <= '9') {
    while (i < s.size() && (IsNameChar(s[i]) || s[i] == '.')) ++i;
    return {Token::Other, s.substr(start, i - start)};
  }
  if (c == '.' && i + 1 < s.size() && IsNameStart(s[i + 1])) {
    // .T., .AND., .NOT.
    i = NameEnd(s, i + 1);
    if (i < s.size() && s[i] == '.') ++i;
    return {Token::Other, s.substr(start, i - start)};
  }
  if (c == '"' || c == '\'' || c == '[') {
    // Strings are empty here: the quote and its partner.
    const char close = c == '[' ? ']' : c;
    const size_t end = s.find(close, i + 1);
    if (c == '[' && end != i + 1) {
      ++i;
      return {Token::Op, s.substr(start, 1)};  // a subscript
    }
    i = end == std::string_view::npos ? s.size() : end + 1;
    return {Token::Other, s.substr(start, 0)};
  }
  i += OperatorLength(s, i);
  return {Token::Op, s.substr(start, i - start)};
}

}  // namespace

void StatementTokens::CutUntil(size_t want) {
  const std::string_view s = text_;
  size_t i = pos_;
  size_t n = count_;
  Token* out = tokens_.data();
  while (n < want) {
    while (i < s.size() && IsTokenBlank(s[i])) ++i;
    if (i >= s.size()) break;
    if (n == tokens_.size()) {
      tokens_.resize(std::max<size_t>(64, tokens_.size() * 2));
      out = tokens_.data();
    }
    out[n++] = CutOne(s, i);
  }
  pos_ = i;
  count_ = n;
}

}  // namespace vexo
