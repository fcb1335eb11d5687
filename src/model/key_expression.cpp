#include "model/key_expression.h"

#include <algorithm>

#include "model/name_chars.h"
#include "platform/files.h"

namespace vexo {

namespace {

constexpr int kDeepest = 64;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  KeyParse Run() {
    KeyParse result;
    try {
      result.root = Or(0);
      Blanks();
      if (at_ < s_.size()) Fail("unexpected '" + std::string(1, s_[at_]) + "'");
      result.ok = true;
    } catch (const Failure& failure) {
      result.error = failure.why;
    }
    return result;
  }

 private:
  /// The parse's first problem: it unwinds the descent to Run, which gives
  /// it back as the result's error.
  struct Failure {
    std::string why;
  };
  [[noreturn]] void Fail(const std::string& why) { throw Failure{why}; }

  void Blanks() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t')) ++at_;
  }

  /// True (and past it) when the text at the cursor is `word`, letter case
  /// ignored; a dotted operator (.AND.) needs its points.
  bool Take(std::string_view word) {
    Blanks();
    if (s_.size() - at_ < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      if (UpperChar(s_[at_ + i]) != word[i]) return false;
    }
    at_ += word.size();
    return true;
  }

  void Depth(int depth) {
    if (depth > kDeepest) Fail("nested too deeply");
  }

  static KeyNode Node(KeyNodeKind kind, std::string text, std::vector<KeyNode> args = {}) {
    KeyNode n;
    n.kind = kind;
    n.text = std::move(text);
    n.args = std::move(args);
    return n;
  }

  KeyNode Or(int depth) {
    Depth(depth);
    KeyNode left = And(depth);
    while (Take(".OR.")) left = Node(KeyNodeKind::Binary, "OR", {std::move(left), And(depth)});
    return left;
  }

  KeyNode And(int depth) {
    KeyNode left = NotTerm(depth);
    while (Take(".AND.")) left = Node(KeyNodeKind::Binary, "AND", {std::move(left), NotTerm(depth)});
    return left;
  }

  KeyNode NotTerm(int depth) {
    Depth(depth);
    Blanks();
    if (Take(".NOT.")) return Node(KeyNodeKind::Not, "", {NotTerm(depth + 1)});
    if (at_ < s_.size() && s_[at_] == '!' && (at_ + 1 >= s_.size() || s_[at_ + 1] != '=')) {
      ++at_;
      return Node(KeyNodeKind::Not, "", {NotTerm(depth + 1)});
    }
    return Comparison(depth);
  }

  KeyNode Comparison(int depth) {
    KeyNode left = Additive(depth);
    static const std::pair<std::string_view, std::string_view> kOperators[] = {
        {"==", "=="}, {"<>", "<>"}, {"!=", "<>"}, {"#", "<>"}, {"<=", "<="},
        {">=", ">="}, {"=", "="},   {"<", "<"},   {">", ">"},  {"$", "$"}};
    for (const auto& [written, op] : kOperators) {
      if (Take(written)) return Node(KeyNodeKind::Binary, std::string(op), {std::move(left), Additive(depth)});
    }
    return left;
  }

  KeyNode Additive(int depth) {
    Depth(depth);
    KeyNode left = Multiplicative(depth);
    for (;;) {
      Blanks();
      if (at_ >= s_.size() || (s_[at_] != '+' && s_[at_] != '-')) return left;
      std::string op(1, s_[at_++]);
      left = Node(KeyNodeKind::Binary, op, {std::move(left), Multiplicative(depth)});
    }
  }

  KeyNode Multiplicative(int depth) {
    KeyNode left = Unary(depth);
    for (;;) {
      Blanks();
      if (at_ >= s_.size() || (s_[at_] != '*' && s_[at_] != '/' && s_[at_] != '%')) return left;
      std::string op(1, s_[at_++]);
      left = Node(KeyNodeKind::Binary, op, {std::move(left), Unary(depth)});
    }
  }

  KeyNode Unary(int depth) {
    Depth(depth);
    Blanks();
    if (at_ < s_.size() && s_[at_] == '-') {
      ++at_;
      return Node(KeyNodeKind::Negate, "", {Unary(depth + 1)});
    }
    if (at_ < s_.size() && s_[at_] == '+') {
      ++at_;
      return Unary(depth + 1);
    }
    return Primary(depth);
  }

  std::string Name() {
    size_t start = at_;
    while (at_ < s_.size() && IsNameChar(s_[at_])) ++at_;
    return UpperAscii(s_.substr(start, at_ - start));
  }

  KeyNode Primary(int depth) {
    Depth(depth);
    Blanks();
    if (at_ >= s_.size()) Fail("the expression ends too early");
    char c = s_[at_];
    if (c == '(') {
      ++at_;
      KeyNode inner = Or(depth + 1);
      if (!Take(")")) Fail("a parenthesis is not closed");
      return inner;
    }
    if (c == '"' || c == '\'' || c == '[') {
      char close = c == '[' ? ']' : c;
      size_t end = s_.find(close, at_ + 1);
      if (end == std::string_view::npos) Fail("a literal is not closed");
      KeyNode n = Node(KeyNodeKind::String, std::string(s_.substr(at_ + 1, end - at_ - 1)));
      at_ = end + 1;
      return n;
    }
    for (std::string_view t : {".T.", ".Y."}) {
      if (Take(t)) return Node(KeyNodeKind::Logical, "T");
    }
    for (std::string_view t : {".F.", ".N."}) {
      if (Take(t)) return Node(KeyNodeKind::Logical, "F");
    }
    if (IsDigit(c) || (c == '.' && at_ + 1 < s_.size() && IsDigit(s_[at_ + 1]))) {
      size_t start = at_;
      while (at_ < s_.size() && IsDigit(s_[at_])) ++at_;
      if (at_ < s_.size() && s_[at_] == '.' && at_ + 1 < s_.size() && IsDigit(s_[at_ + 1])) {
        ++at_;
        while (at_ < s_.size() && IsDigit(s_[at_])) ++at_;
      }
      return Node(KeyNodeKind::Number, std::string(s_.substr(start, at_ - start)));
    }
    if (c == '&') {
      ++at_;
      if (at_ >= s_.size() || !IsNameStart(s_[at_])) Fail("a macro names no variable");
      KeyNode n = Node(KeyNodeKind::Macro, Name());
      if (at_ < s_.size() && s_[at_] == '.') ++at_;
      return n;
    }
    if (!IsNameStart(c)) Fail("unexpected '" + std::string(1, c) + "'");
    std::string name = Name();
    Blanks();
    if (at_ + 1 < s_.size() && s_[at_] == '-' && s_[at_ + 1] == '>') {
      at_ += 2;
      Blanks();
      if (at_ >= s_.size() || !IsNameStart(s_[at_])) Fail("an alias names no field");
      KeyNode n = Node(KeyNodeKind::Name, Name());
      n.alias = name;
      return n;
    }
    if (at_ < s_.size() && s_[at_] == '(') {
      ++at_;
      KeyNode call = Node(KeyNodeKind::Call, name);
      if (Take(")")) return call;
      for (;;) {
        call.args.push_back(Or(depth + 1));
        if (Take(")")) return call;
        if (!Take(",")) Fail("the arguments of " + name + "() are not closed");
      }
    }
    return Node(KeyNodeKind::Name, name);
  }

  std::string_view s_;
  size_t at_ = 0;
};

void CollectNames(const KeyNode& n, std::vector<std::string>& names) {
  if (n.kind == KeyNodeKind::Name && !IsMemoryAlias(n.alias) &&
      std::find(names.begin(), names.end(), n.text) == names.end()) {
    names.push_back(n.text);
  }
  for (const KeyNode& a : n.args) CollectNames(a, names);
}

void CollectAliases(const KeyNode& n, std::vector<std::string>& aliases) {
  if (n.kind == KeyNodeKind::Name && !n.alias.empty() &&
      std::find(aliases.begin(), aliases.end(), n.alias) == aliases.end()) {
    aliases.push_back(n.alias);
  }
  for (const KeyNode& a : n.args) CollectAliases(a, aliases);
}

}  // namespace

bool IsMemoryAlias(const std::string& alias) { return alias == "M" || alias == "MEMVAR"; }

std::string KeyAlias(const KeyNode& root) {
  std::vector<std::string> aliases;
  CollectAliases(root, aliases);
  if (aliases.size() != 1 || IsMemoryAlias(aliases.front())) return {};
  return aliases.front();
}

KeyParse ParseKeyExpression(std::string_view text) { return Parser(text).Run(); }

std::vector<std::string> KeyFieldNames(const KeyNode& root) {
  std::vector<std::string> names;
  CollectNames(root, names);
  return names;
}

}  // namespace vexo
