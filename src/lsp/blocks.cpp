#include "lsp/blocks.h"

#include <algorithm>
#include <string_view>

#include "platform/files.h"
#include "source/text.h"

namespace vexo {

namespace {

bool WordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

/// The first two words of a statement line and what follows the first.
struct Words {
  std::string_view first, second;
  size_t at = 0;          // where the first begins
  size_t end = 0;         // where the second ends (the first's end without one)
  bool assigned = false;  // the first word is assigned to or indexed: no command
};

Words WordsOf(std::string_view line) {
  Words w;
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string_view::npos) return w;
  w.at = i;
  size_t e = i;
  while (e < line.size() && WordChar(line[e])) ++e;
  w.first = line.substr(i, e - i);
  w.end = e;
  size_t j = line.find_first_not_of(" \t", e);
  if (j == std::string_view::npos) return w;
  char c = line[j];
  char d = j + 1 < line.size() ? line[j + 1] : '\0';
  // x = , x := , x-> , x[ , x += ..., and x++ / x-- written close.
  w.assigned = (c == '=' && d != '=') || (c == ':' && d == '=') || (c == '-' && d == '>') || c == '[' ||
               ((c == '+' || c == '-' || c == '*' || c == '/') && d == '=') ||
               (j == e && ((c == '+' && d == '+') || (c == '-' && d == '-')));
  size_t k = j;
  while (k < line.size() && WordChar(line[k])) ++k;
  if (k > j) {
    w.second = line.substr(j, k - j);
    w.end = k;
  }
  return w;
}

/// A statement's place in its line.
struct Piece {
  size_t from, to;
};

/// The statements of a line's code (strings and comments aside): its
/// pieces between the ';' outside strings and brackets; `continued` when
/// the last one goes on on the next line (the code ends with ';'), whose
/// first piece is then no statement of its own.
std::vector<Piece> PiecesOf(std::string_view line, bool& continued) {
  std::vector<Piece> pieces;
  continued = false;
  if (line.find(';') == std::string_view::npos) {
    size_t end = line.size();
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      if ((line[i] == '&' || line[i] == '/') && line[i + 1] == line[i]) {
        end = i;
        break;
      }
    }
    pieces.push_back({0, end});
    return pieces;
  }
  char quote = 0;
  int depth = 0;
  size_t start = 0, i = 0;
  char last = 0;
  for (; i < line.size(); ++i) {
    char c = line[i];
    if (quote) {
      if (c == quote) quote = 0;
      last = 'x';
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if ((c == '&' || c == '/') && i + 1 < line.size() && line[i + 1] == c) {
      break;
    } else if (c == '(' || c == '{') {
      ++depth;
    } else if ((c == ')' || c == '}') && depth > 0) {
      --depth;
    } else if (c == ';' && depth == 0) {
      pieces.push_back({start, i});
      start = i + 1;
    }
    if (c != ' ' && c != '\t') last = c;
  }
  continued = last == ';';
  // What follows the last ';' (or all, when a bracket holds the ';' that
  // continues the line).
  if (line.substr(start, i - start).find_first_not_of(" \t;") != std::string_view::npos) pieces.push_back({start, i});
  return pieces;
}

bool CommentLine(std::string_view rest) {
  return rest.starts_with('*') || rest.starts_with("&&") || rest.starts_with("//") ||
         (rest.size() >= 4 && EqualIgnoringCase(rest.substr(0, 4), "NOTE") && (rest.size() == 4 || !WordChar(rest[4])));
}

const char* ClosingWord(BlockKind kind) {
  switch (kind) {
    case BlockKind::If: return "ENDIF";
    case BlockKind::While: return "ENDDO";
    case BlockKind::Case: return "ENDCASE";
    case BlockKind::For: return "NEXT";
    case BlockKind::Sequence: return "END";
    case BlockKind::Switch: return "ENDSWITCH";
    case BlockKind::With: return "ENDWITH";
    case BlockKind::Try: return "END";
    case BlockKind::Text: return "ENDTEXT";
    case BlockKind::Comment: break;
  }
  return "";
}

struct Open {
  BlockKind kind;
  uint32_t line;
  size_t column, length;
};

/// The structure a statement's first words open, if any.
bool Opens(const Words& w, BlockKind& kind) {
  const std::string_view a = w.first, b = w.second;
  if (EqualIgnoringCase(a, "IF")) {
    kind = BlockKind::If;
  } else if ((EqualIgnoringCase(a, "DO") && IsAbbreviationOf(b, "WHILE")) || IsAbbreviationOf(a, "WHILE")) {
    kind = BlockKind::While;
  } else if (EqualIgnoringCase(a, "DO") && EqualIgnoringCase(b, "CASE")) {
    kind = BlockKind::Case;
  } else if (EqualIgnoringCase(a, "FOR")) {
    kind = BlockKind::For;
  } else if (EqualIgnoringCase(a, "BEGIN") && IsAbbreviationOf(b, "SEQUENCE")) {
    kind = BlockKind::Sequence;
  } else if (EqualIgnoringCase(a, "SWITCH")) {
    kind = BlockKind::Switch;
  } else if (EqualIgnoringCase(a, "WITH") && EqualIgnoringCase(b, "OBJECT")) {
    kind = BlockKind::With;
  } else if (EqualIgnoringCase(a, "TRY") && b.empty()) {
    kind = BlockKind::Try;
  } else {
    return false;
  }
  return true;
}

/// The structure a statement's first word closes; `any` for END.
bool Closes(const Words& w, BlockKind& kind, bool& any) {
  const std::string_view a = w.first;
  any = false;
  if (IsAbbreviationOf(a, "ENDIF")) {
    kind = BlockKind::If;
  } else if (IsAbbreviationOf(a, "ENDDO")) {
    kind = BlockKind::While;
  } else if (IsAbbreviationOf(a, "ENDCASE")) {
    kind = BlockKind::Case;
  } else if (EqualIgnoringCase(a, "NEXT") || IsAbbreviationOf(a, "ENDFOR")) {
    kind = BlockKind::For;
  } else if (EqualIgnoringCase(a, "ENDSWITCH")) {
    kind = BlockKind::Switch;
  } else if (EqualIgnoringCase(a, "ENDWITH")) {
    kind = BlockKind::With;
  } else if (IsAbbreviationOf(a, "ENDSEQUENCE")) {
    kind = BlockKind::Sequence;
  } else if (EqualIgnoringCase(a, "END") && !EqualIgnoringCase(w.second, "CLASS")) {
    any = true;
  } else {
    return false;
  }
  return true;
}

bool StartsRoutine(const Words& w) {
  std::string_view a = w.first;
  if (EqualIgnoringCase(a, "STATIC") || EqualIgnoringCase(a, "INIT") || EqualIgnoringCase(a, "EXIT")) a = w.second;
  return IsAbbreviationOf(a, "PROCEDURE") || IsAbbreviationOf(a, "FUNCTION") || EqualIgnoringCase(w.first, "METHOD");
}

class Scanner {
 public:
  explicit Scanner(Blocks& out) : out_(out) {}

  void Statement(uint32_t n, const Words& w) {
    BlockKind kind{};
    bool any = false;
    size_t length = w.end - w.at;
    if (StartsRoutine(w)) {
      LeaveOpen();
    } else if (Opens(w, kind)) {
      stack_.push_back({kind, n, w.at, kind == BlockKind::If || kind == BlockKind::For ? w.first.size() : length});
    } else if (Closes(w, kind, any)) {
      Close(n, w, kind, any);
    }
  }

  /// Whether the statement closes nothing open.
  bool Closable(const Words& w) const {
    BlockKind kind{};
    bool any = false;
    if (!Closes(w, kind, any)) return true;
    if (any) return !stack_.empty();
    return std::any_of(stack_.begin(), stack_.end(), [&](const Open& o) { return o.kind == kind; });
  }

  void Close(uint32_t n, const Words& w, BlockKind kind, bool any) {
    if (any) {
      if (stack_.empty()) {
        Problem(n, w.at, w.first.size(), "END with nothing to close");
        return;
      }
      kind = stack_.back().kind;
    }
    size_t k = stack_.size();
    while (k > 0 && stack_[k - 1].kind != kind) --k;
    if (k == 0) {
      Problem(n, w.at, w.first.size(), std::string(ClosingWord(kind)) + " without " + OpeningWords(kind));
      return;
    }
    // The structures opened inside this one and not closed.
    while (stack_.size() > k) {
      Unclosed(stack_.back());
      stack_.pop_back();
    }
    out_.blocks.push_back({kind, stack_.back().line, n});
    stack_.pop_back();
  }

  void LeaveOpen() {
    for (const Open& o : stack_) Unclosed(o);
    stack_.clear();
  }

  void Unclosed(const Open& o) {
    Problem(o.line, o.column, o.length, std::string(OpeningWords(o.kind)) + " without " + ClosingWord(o.kind));
  }

  void Problem(uint32_t line, size_t column, size_t length, std::string message) {
    out_.problems.push_back({line, column, length, std::move(message)});
  }

 private:
  Blocks& out_;
  std::vector<Open> stack_;
};

}  // namespace

const char* OpeningWords(BlockKind kind) {
  switch (kind) {
    case BlockKind::If: return "IF";
    case BlockKind::While: return "DO WHILE";
    case BlockKind::Case: return "DO CASE";
    case BlockKind::For: return "FOR";
    case BlockKind::Sequence: return "BEGIN SEQUENCE";
    case BlockKind::Switch: return "SWITCH";
    case BlockKind::With: return "WITH OBJECT";
    case BlockKind::Try: return "TRY";
    case BlockKind::Text: return "TEXT";
    case BlockKind::Comment: break;
  }
  return "";
}

namespace {

/// The #if groups the lines stand in: whether a line is read.
class Conditionals {
 public:
  /// Takes a '#' line; true when it is one of the groups' or of C code.
  bool Directive(std::string_view rest) {
    rest.remove_prefix(1);
    size_t a = rest.find_first_not_of(" \t");
    rest = a == std::string_view::npos ? std::string_view() : rest.substr(a);
    size_t e = 0;
    while (e < rest.size() && WordChar(rest[e])) ++e;
    std::string_view word = rest.substr(0, e);
    if (EqualIgnoringCase(word, "pragma")) {
      std::string_view what = rest.substr(e);
      size_t b = what.find_first_not_of(" \t");
      what = b == std::string_view::npos ? std::string_view() : what.substr(b);
      // C code, and the text streams of __text, __stream and __cstream.
      if (StartsWithIgnoringCase(what, "BEGINDUMP") || StartsWithIgnoringCase(what, "__text") ||
          StartsWithIgnoringCase(what, "__stream") || StartsWithIgnoringCase(what, "__cstream")) {
        inDump_ = true;
      }
      if (StartsWithIgnoringCase(what, "ENDDUMP") || StartsWithIgnoringCase(what, "__endtext")) inDump_ = false;
    } else if (EqualIgnoringCase(word, "if") || EqualIgnoringCase(word, "ifdef") || EqualIgnoringCase(word, "ifndef")) {
      // #if 0 leaves its first branch out, any other its later ones.
      std::string_view condition = rest.substr(e);
      size_t c = condition.find_first_not_of(" \t");
      bool never = c != std::string_view::npos && condition.substr(c).starts_with('0') &&
                   EqualIgnoringCase(word, "if") && (c + 1 == condition.size() || !WordChar(condition[c + 1]));
      groups_.push_back({never, !never});
    } else if ((EqualIgnoringCase(word, "else") || EqualIgnoringCase(word, "elif")) && !groups_.empty()) {
      Group& g = groups_.back();
      g.skip = g.taken;
      g.taken = true;
    } else if (EqualIgnoringCase(word, "endif") && !groups_.empty()) {
      groups_.pop_back();
    }
    return true;
  }
  bool Skipping() const {
    return inDump_ || std::any_of(groups_.begin(), groups_.end(), [](const Group& g) { return g.skip; });
  }

 private:
  struct Group {
    bool skip;   // the lines of the branch at hand are left out
    bool taken;  // a branch of the group was read
  };
  std::vector<Group> groups_;
  bool inDump_ = false;
};

/// IF( cond, a, b ) as a statement: the inline IF, no structure.
bool InlineIf(std::string_view code, const Words& w) {
  if (!EqualIgnoringCase(w.first, "IF") || w.at + 2 >= code.size() || code[w.at + 2] != '(') return false;
  int depth = 0;
  bool comma = false;
  for (size_t i = w.at + 2; i < code.size(); ++i) {
    char c = code[i];
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) return comma && code.substr(i + 1).find_first_not_of(" \t") == std::string_view::npos;
    }
    if (c == ',' && depth == 1) comma = true;
  }
  return false;
}

}  // namespace

Blocks FindBlocks(const SourceText& text) {
  Blocks out;
  Scanner scan(out);
  Conditionals groups;
  bool inComment = false, continued = false, directive = false;
  bool inText = false;
  uint32_t textLine = 0;
  size_t textColumn = 0;
  // The run of comment lines being read: its first line, its length.
  uint32_t runFirst = 0, runLength = 0;
  auto endRun = [&] {
    if (runLength >= 2) out.blocks.push_back({BlockKind::Comment, runFirst, runFirst + runLength - 1});
    runLength = 0;
  };
  const auto lines = static_cast<uint32_t>(text.LineCount());
  for (uint32_t n = 0; n < lines; ++n) {
    std::string_view line = text.Line(n);
    size_t first = line.find_first_not_of(" \t");
    std::string_view rest = first == std::string_view::npos ? std::string_view() : line.substr(first);
    if (inText) {
      Words w = WordsOf(line);
      if (IsAbbreviationOf(w.first, "ENDTEXT")) {
        out.blocks.push_back({BlockKind::Text, textLine, n});
        inText = false;
      }
      continue;
    }
    if (directive || (!inComment && !continued && rest.starts_with('#'))) {
      // A directive's lines, continued by ';' (#xcommand ... => ;).
      endRun();
      if (!directive) groups.Directive(rest);
      bool more = false;
      PiecesOf(line, more);
      directive = more;
      continue;
    }
    if (groups.Skipping()) {
      endRun();
      continue;
    }
    bool comment = inComment || (!continued && (CommentLine(rest) || rest.starts_with("/*")));
    if (comment) {
      if (inComment || rest.starts_with("/*")) {
        size_t close = line.find("*/", inComment ? 0 : first + 2);
        inComment = close == std::string_view::npos;
      }
      if (runLength == 0) runFirst = n;
      ++runLength;
      continue;
    }
    endRun();
    if (rest.empty()) {
      continued = false;
      continue;
    }
    bool wasContinued = continued;
    std::vector<Piece> pieces = PiecesOf(line, continued);
    for (size_t k = wasContinued ? 1 : 0; k < pieces.size(); ++k) {
      std::string_view code = line.substr(pieces[k].from, pieces[k].to - pieces[k].from);
      Words w = WordsOf(code);
      if (w.first.empty() || w.assigned || InlineIf(code, w)) continue;
      w.at += pieces[k].from;
      w.end += pieces[k].from;
      // A closing word after a ';' that closes nothing is taken for a
      // part of a command's clauses rather than told.
      if (k > 0 && !scan.Closable(w)) continue;
      if (EqualIgnoringCase(w.first, "TEXT")) {
        inText = true;
        textLine = n;
        textColumn = w.at;
        break;
      }
      scan.Statement(n, w);
    }
  }
  endRun();
  if (inText) scan.Problem(textLine, textColumn, 4, "TEXT without ENDTEXT");
  scan.LeaveOpen();
  return out;
}

}  // namespace vexo
