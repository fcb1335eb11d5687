// Building the application model: each program line is cleaned of its
// comments and strings, continued statements are joined, and the statement
// is read for definitions, calls and file references; at the end every call
// is resolved the way the dialect's compiler or interpreter finds it.
#include "model/model.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "config/config.h"
#include "model/name_chars.h"
#include "model/statement_tokens.h"
#include "platform/files.h"
#include "source/lines.h"
#include "source/statements.h"
#include "source/text.h"
#include "source/text_blocks.h"
#include "source/words.h"

namespace vexo {

bool IsUnresolvedCall(const Reference& r) {
  return (r.kind == ReferenceKind::Call || r.kind == ReferenceKind::Callback) && r.to < 0 && !r.builtin && !r.macro &&
         !r.target.empty();
}

bool SameRoutineName(std::string_view a, std::string_view b, int significantLength) {
  size_t n = static_cast<size_t>(std::max(1, significantLength));
  a = a.substr(0, std::min(a.size(), n));
  b = b.substr(0, std::min(b.size(), n));
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

namespace {

/// The key of a name: capitals, cut to the significant length.
std::string NameKey(std::string_view name, int significantLength) {
  std::string key =
      UpperAscii(name.substr(0, std::min(name.size(), static_cast<size_t>(std::max(1, significantLength)))));
  return key;
}

/// Marks, while calls are resolved, a name( that is the dialect's own word.
constexpr int kNotACall = -2;
/// A call of a #define's pseudo-function: no call either, kept aside.
constexpr int kDefineCall = -3;

/// The longest statement kept: a longer one is read up to here.
constexpr size_t kStatementRoom = 65536;
/// The longest name kept.
constexpr size_t kNameRoom = 255;
/// The most #define names a model keeps, and parents a class.
constexpr size_t kMostDefines = size_t{1} << 20;
constexpr size_t kMostParents = 64;

/// A word of a statement with where it stands.
struct Word {
  std::string_view text;  // as written
  size_t at = 0;
  bool macro = false;  // &name
};

/// The words of a cleaned statement as the command pass reads them:
/// identifiers and "&name" macros, also those within a number or a logical
/// constant (1ST gives ST, .T. gives T), found in the statement's tokens.
/// A position is a place in the statement's text, as the calls and file
/// names are read there.
class Words {
 public:
  explicit Words(StatementTokens& tokens) : tokens_(tokens), text_(tokens.Text()) {}

  /// The next word from the position on, skipping anything else.
  bool Next(Word& w) {
    for (; tokens_.Has(k_); ++k_) {
      const Token& t = tokens_[k_];
      // Operators and emptied strings hold no words.
      if (t.type == Token::Op || t.text.empty()) continue;
      const size_t end = static_cast<size_t>(t.text.data() - text_.data()) + t.text.size();
      if (end <= pos_) continue;
      const size_t start = static_cast<size_t>(t.text.data() - text_.data()) - (t.type == Token::Macro ? 1 : 0);
      if (pos_ <= start && t.type != Token::Other) {
        w = Word{text_.substr(start, end - start), start, t.type == Token::Macro};
        pos_ = end;
        ++k_;
        return true;
      }
      // Within a token (its words from the position on).
      if (WordIn(std::max(pos_, start), end, w)) return true;
    }
    pos_ = text_.size();
    return false;
  }

  size_t Position() const { return pos_; }
  void Seek(size_t at) {
    // The tokens are in the order of the text: a step back reads them again
    // from the first.
    if (at < pos_) k_ = 0;
    pos_ = at;
  }

 private:
  /// The first word in [from, end) of the text, as characters: the position
  /// goes after it.
  bool WordIn(size_t from, size_t end, Word& w) {
    for (size_t i = from; i < end; ++i) {
      const bool macro = text_[i] == '&' && i + 1 < text_.size() && IsNameStart(text_[i + 1]);
      if (!macro && !IsNameStart(text_[i])) continue;
      size_t stop = i + 1;
      while (stop < text_.size() && IsNameChar(text_[stop])) ++stop;
      w = Word{text_.substr(i, stop - i), i, macro};
      pos_ = stop;
      return true;
    }
    return false;
  }

  StatementTokens& tokens_;
  std::string_view text_;
  size_t k_ = 0;  // the first token that may hold the next word
  size_t pos_ = 0;
};

/// The first `c` of the `n` bytes at `p`, or null.  Most lines and
/// statements are short: sixteen bytes are looked at together where the
/// processor can (the last sixteen overlapping those before), and the
/// library's search takes over past the first few.
inline const char* FindByte(const char* p, size_t n, char c) {
  size_t i = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i wanted = _mm_set1_epi8(c);
    auto hits = [&](size_t at) {
      return static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), wanted)));
    };
    for (; i + 16 <= n && i < 256; i += 16) {
      if (const unsigned mask = hits(i)) return p + i + __builtin_ctz(mask);
    }
    if (i >= n) return nullptr;
    if (i + 16 > n) {
      const unsigned mask = hits(n - 16) >> (i - (n - 16));
      return mask != 0 ? p + i + __builtin_ctz(mask) : nullptr;
    }
    return static_cast<const char*>(std::memchr(p + i, c, n - i));
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == c) return p + i;
  }
  return nullptr;
}

/// The lines of a program file, read in large blocks and handed out where
/// they stand in the block.  Every byte is kept (a NUL byte is no line
/// end), so that line numbers count the file's lines; the text ends at a
/// Ctrl-Z, and a line longer than kStatementRoom comes in pieces of that
/// length.  A line keeps its CR LF where text reading gives LF: the
/// statement pass treats CR and LF alike (both end the code and both are
/// blanks), and a CR not before a line feed is kept either way.
class ProgramLines {
 public:
  explicit ProgramLines(InputFile& in) : in_(in) {
    // The room is kept from file to file: a block and the longest piece.
    static thread_local std::unique_ptr<char[]> room(new char[kRoom]);
    text_ = room.get();
  }

  /// The next line (through its line feed) or piece of a long line; `ended`
  /// tells whether it ended the line.  False at the end of the text.
  /// (Inlined into the reading loop: a call a line costs as much as the
  /// line's search.)
  [[gnu::always_inline]] bool Next(std::string_view& piece, bool& ended) {
    for (;;) {
      const size_t held = end_ - pos_;
      const char* from = text_ + pos_;
      // A CR LF pair counts as one character of the piece's room.
      const size_t look = std::min(held, kStatementRoom + 1);
      if (const char* lf = FindByte(from, look, '\n')) {
        size_t n = static_cast<size_t>(lf - from) + 1;
        size_t length = n >= 2 && from[n - 2] == '\r' ? n - 1 : n;
        if (length <= kStatementRoom) return Take(n, true, piece, ended);
      }
      if (held >= kStatementRoom + 1) return Take(kStatementRoom, false, piece, ended);
      if (!Fill()) {
        if (held == 0) return false;
        // The last line, without its line feed.
        return Take(held, false, piece, ended);
      }
    }
  }

 private:
  bool Take(size_t n, bool lineEnd, std::string_view& piece, bool& ended) {
    piece = std::string_view(text_ + pos_, n);
    pos_ += n;
    ended = lineEnd;
    return true;
  }

  /// Reads the next block behind what is held (less than a piece's room);
  /// false at the end of the text.
  bool Fill() {
    if (atEnd_) return false;
    const size_t held = end_ - pos_;
    std::memmove(text_, text_ + pos_, held);
    pos_ = 0;
    size_t got = in_.Read(text_ + held, kBlock);
    // Text ends at a Ctrl-Z.
    if (const void* eof = std::memchr(text_ + held, '\x1a', got)) {
      got = static_cast<size_t>(static_cast<const char*>(eof) - (text_ + held));
      atEnd_ = true;
    }
    end_ = held + got;
    if (got == 0) atEnd_ = true;
    return got > 0;
  }

  static constexpr size_t kBlock = 1 << 18;
  static constexpr size_t kRoom = kBlock + kStatementRoom + 1;
  InputFile& in_;
  char* text_ = nullptr;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool atEnd_ = false;
};

/// NAME.EXT of a file as views show it ("sub/MAIN.PRG").
std::string_view FileNameOf(std::string_view shown) {
  size_t slash = shown.rfind('/');
  return slash == std::string_view::npos ? shown : shown.substr(slash + 1);
}

/// The words of the statement table the model reads: a statement's first
/// word, the word after SET and after DO; the declarations that may stand
/// before a file's first routine, and the control statements.
constexpr StatementIndex kCommands([](const StatementWord& w) { return w.model && w.after == After::Nothing; });
constexpr StatementIndex kSettings([](const StatementWord& w) { return w.model && w.after == After::Set; });
constexpr StatementIndex kDoWords([](const StatementWord& w) { return w.model && w.after == After::Do; });
constexpr StatementIndex kDeclarations([](const StatementWord& w) { return w.modelDeclaration; });
constexpr StatementIndex kControlWords([](const StatementWord& w) { return w.modelControl; });
static_assert(kCommands.Unambiguous() && kSettings.Unambiguous() && kDoWords.Unambiguous());

/// The routine of the command pass that reads a statement of each kind.
enum class CommandRoutine : uint8_t {
  None,
  RoutineAfter,  // STATIC, INIT, EXIT before PROCEDURE or FUNCTION
  Procedure,
  Function,
  Text,
  Do,
  Set,
  Save,
  Restore,
  On,
  Report,
  Label,
  Run,
  Use,
  Index,
  Append,
  Copy,
};
constexpr CommandRoutine RoutineOf(StatementKind kind) {
  using K = StatementKind;
  using R = CommandRoutine;
  switch (kind) {
    case K::Static:
    case K::Init:
    case K::Exit: return R::RoutineAfter;
    case K::Procedure: return R::Procedure;
    case K::Function: return R::Function;
    case K::Text: return R::Text;
    case K::Do: return R::Do;
    case K::Set: return R::Set;
    case K::Save: return R::Save;
    case K::Restore: return R::Restore;
    case K::On: return R::On;
    case K::Report: return R::Report;
    case K::Label: return R::Label;
    case K::Run: return R::Run;
    case K::Use: return R::Use;
    case K::Index: return R::Index;
    case K::Append: return R::Append;
    case K::Copy: return R::Copy;
    default: return R::None;
  }
}

/// Every statement of the model's column is read by one of its routines.
constexpr bool EveryCommandRead() {
  for (const StatementWord& w : kStatementWords) {
    if (w.model && w.after == After::Nothing && RoutineOf(w.kind) == CommandRoutine::None) return false;
  }
  return true;
}
static_assert(EveryCommandRead(), "a word of the model's column with no routine would be read as no command");

/// Exactly the word, letter case ignored.
bool IsExactly(std::string_view word, std::string_view other) { return EqualIgnoringCase(word, other); }

/// What a preprocessor line says of names: the name a #define gives, or
/// a #translate / #xtranslate of NAME(...) (cut to the room of names), the
/// file an #include names (between its
/// quotes, apostrophes or angle brackets), or the #if lines; `# include`
/// with blanks after the mark too.
struct Directive {
  enum Kind { None, Define, Translate, If, Else, EndIf, Include } kind = None;
  std::string_view name;
};

Directive ReadDirective(std::string_view raw, size_t spaces) {
  size_t at = SkipBlanks(raw, spaces);
  if (at >= raw.size() || raw[at] != '#') return {};
  std::string_view rest = raw.substr(at + 1);
  rest = rest.substr(SkipBlanks(rest));
  size_t wordEnd = 0;
  while (wordEnd < rest.size() && IsNameChar(rest[wordEnd])) ++wordEnd;
  const std::string_view directive = rest.substr(0, wordEnd);
  if (EqualIgnoringCase(directive, "define")) {
    std::string_view name = rest.substr(wordEnd);
    name = name.substr(SkipBlanks(name));
    size_t end = 0;
    while (end < name.size() && IsNameChar(name[end])) ++end;
    if (end == 0 || !IsNameStart(name[0])) return {};
    return {Directive::Define, name.substr(0, std::min(end, kNameRoom))};
  }
  if (EqualIgnoringCase(directive, "translate") || EqualIgnoringCase(directive, "xtranslate") ||
      EqualIgnoringCase(directive, "ytranslate")) {
    // #xtranslate NAME( <x> ) => ...: a pseudo-function, as a #define's.
    std::string_view name = rest.substr(wordEnd);
    name = name.substr(SkipBlanks(name));
    size_t end = 0;
    while (end < name.size() && IsNameChar(name[end])) ++end;
    if (end == 0 || !IsNameStart(name[0])) return {};
    const size_t open = SkipBlanks(name, end);
    if (open >= name.size() || name[open] != '(') return {};
    return {Directive::Translate, name.substr(0, std::min(end, kNameRoom))};
  }
  if (EqualIgnoringCase(directive, "if") || EqualIgnoringCase(directive, "ifdef") ||
      EqualIgnoringCase(directive, "ifndef"))
    return {Directive::If, {}};
  if (EqualIgnoringCase(directive, "else") || EqualIgnoringCase(directive, "elif")) return {Directive::Else, {}};
  if (EqualIgnoringCase(directive, "endif")) return {Directive::EndIf, {}};
  if (rest.size() < 7 || !EqualIgnoringCase(rest.substr(0, 7), "include")) return {};
  rest = rest.substr(7);
  rest = rest.substr(SkipBlanks(rest));
  if (rest.empty() || (rest[0] != '"' && rest[0] != '\'' && rest[0] != '<')) return {};
  const char close = rest[0] == '<' ? '>' : rest[0];
  const size_t end = rest.find(close, 1);
  if (end == std::string_view::npos || end == 1) return {};
  return {Directive::Include, rest.substr(1, end - 1)};
}

/// Reads one program file into the model.
class FileReader {
 public:
  FileReader(Model& model, const Configuration& cfg, int file)
      : model_(model), cfg_(cfg), file_(file), slashComments_(cfg.HasSlashComments()) {
    // The file itself is a program: DO NAME runs it.
    Definition program;
    std::string base, ext;
    SplitName(FileNameOf(model.files[static_cast<size_t>(file)].name), base, ext);
    program.name = UpperAscii(base.substr(0, std::min(base.size(), kNameRoom)));
    program.kind = DefinitionKind::Program;
    program.file = file;
    current_ = program_ = static_cast<int>(model.definitions.size());
    model.definitions.push_back(std::move(program));
  }

  void Read(InputFile& in) {
    ProgramLines lines(in);
    std::string_view piece;
    bool ended = false;
    uint32_t line = 1;
    while (lines.Next(piece, ended)) {
      Line(piece, line);
      if (ended) {
        ++line;
        pieceColumn_ = 0;
      } else {
        pieceColumn_ += piece.size();
      }
    }
    if (!statement_.empty()) Statement(statement_, statementLine_);
  }

 private:
  /// One physical line (or a piece of a long one).
  void Line(std::string_view raw, uint32_t number) {
    // The blanks and tabs the line begins with, counted once.
    size_t spaces = 0;
    while (spaces < raw.size() && (raw[spaces] == ' ' || raw[spaces] == '\t')) ++spaces;
    // Outside a block comment the clean text begins as the line does.
    const bool sameStart = !inText_ && !inBlockComment_;
    if (sameStart && statement_.empty()) {
      const size_t mark = SkipBlanks(raw, spaces);
      if (mark < raw.size() && raw[mark] == '#') Preprocessor(raw, spaces, number);
    }
    std::string_view code = Clean(raw, spaces, code_);
    if (inText_) {
      // TEXT ... ENDTEXT holds no references.
      std::string_view rest = code.substr(SkipBlanks(code));
      size_t end = 0;
      if (!rest.empty() && IsNameStart(rest[0])) {
        while (end < rest.size() && IsNameChar(rest[end])) ++end;
      }
      if (end > 0 && WordEndsText(rest.substr(0, end))) inText_ = false;
      return;
    }
    // A statement continued with ';' goes on in the next line.
    size_t end = code.find_last_not_of(" \t\r\n");
    bool continued = end != std::string_view::npos && code[end] == ';';
    if (continued) code = code.substr(0, end);
    if (statement_.empty() && !continued) {
      // A statement of one line is read where it stands, from its first
      // character that is no blank or tab (both passes skip those alike).
      size_t lead = sameStart ? std::min(spaces, code.size()) : 0;
      while (lead < code.size() && (code[lead] == ' ' || code[lead] == '\t')) ++lead;
      statementLiterals_.clear();
      for (auto& [at, text] : lineLiterals_) {
        if (at >= lead) statementLiterals_.emplace_back(at - lead, std::move(text));
      }
      // Its places are read from the line's runs when asked for.
      oneLine_ = true;
      oneLineFrom_ = lead;
      oneLineNumber_ = number;
      Statement(code.substr(lead), number);
      oneLine_ = false;
      return;
    }
    if (statement_.empty()) {
      statementLine_ = number;
      statementLiterals_.clear();
      places_.Clear();
    }
    if (statement_.size() < kStatementRoom) {
      PlaceLine(statement_.size(), 0, number);
      for (auto& [at, text] : lineLiterals_) {
        if (at < code.size() && statementLiterals_.size() < kMostLiterals)
          statementLiterals_.emplace_back(statement_.size() + at, std::move(text));
      }
      statement_.append(code.substr(0, std::min(code.size(), kStatementRoom - statement_.size())));
      if (continued) statement_ += ' ';
    }
    if (continued) return;
    Statement(statement_, statementLine_);
    statement_.clear();
  }

  /// The line's clean text from `from` on stands at `at` of the statement.
  void PlaceLine(size_t at, size_t from, uint32_t number) {
    if (lineRuns_.size() == 1) {
      // Most lines are one run from their start.
      auto [clean, raw] = lineRuns_.front();
      if (clean < from) {
        raw += from - clean;
        clean = from;
      }
      places_.Add(at + (clean - from), number, pieceColumn_ + raw + 1);
      return;
    }
    for (size_t k = 0; k < lineRuns_.size(); ++k) {
      auto [clean, raw] = lineRuns_[k];
      const size_t next = k + 1 < lineRuns_.size() ? lineRuns_[k + 1].first : SIZE_MAX;
      if (next <= from) continue;
      if (clean < from) {
        raw += from - clean;
        clean = from;
      }
      places_.Add(at + (clean - from), number, pieceColumn_ + raw + 1);
    }
  }

  /// Where the statement's character `at` stands.
  StatementPlaces::Place PlaceAt(size_t at) const {
    if (!oneLine_) return places_.At(at);
    const size_t clean = at + oneLineFrom_;
    auto it = std::upper_bound(lineRuns_.begin(), lineRuns_.end(), clean,
                               [](size_t v, const std::pair<size_t, size_t>& run) { return v < run.first; });
    if (it == lineRuns_.begin()) return {};
    --it;
    const size_t column = pieceColumn_ + it->second + (clean - it->first) + 1;
    return {oneLineNumber_, static_cast<uint32_t>(std::min<size_t>(column, UINT32_MAX))};
  }

  /// Notes that the clean text from `clean` on is the line's from `raw` on.
  void Mark(size_t clean, size_t raw) {
    if (!lineRuns_.empty() && raw - clean == lineRuns_.back().second - lineRuns_.back().first) return;
    if (!lineRuns_.empty() && lineRuns_.back().first == clean) lineRuns_.pop_back();
    lineRuns_.emplace_back(clean, raw);
  }

  /// A preprocessor line is read for its #include of a file, the name a
  /// #define gives, and the branches of #if / #ifdef / #ifndef; nothing
  /// else (#command and #translate lines hold no calls).
  void Preprocessor(std::string_view raw, size_t spaces, uint32_t number) {
    const Directive d = ReadDirective(raw, spaces);
    switch (d.kind) {
      case Directive::Define:
        if (model_.defines.size() < kMostDefines) model_.defines.insert(UpperAscii(d.name));
        if (IsStatementWord(d.name) && model_.sourceProblems.size() < Model::kMostSourceProblems) {
          model_.sourceProblems.push_back({file_,
                                           {},
                                           "line " + std::to_string(number) + ": #define " + UpperAscii(d.name) +
                                               " redefines a statement word; the model reads it as the word"});
        }
        return;
      case Directive::Translate:
        if (model_.defines.size() < kMostDefines) model_.defines.insert(UpperAscii(d.name));
        return;
      case Directive::If:
        if (ifs_.size() < kDeepestIf) ifs_.push_back({++ifGroups_, 0});
        return;
      case Directive::Else:
        if (!ifs_.empty()) ++ifs_.back().second;
        return;
      case Directive::EndIf:
        if (!ifs_.empty()) ifs_.pop_back();
        return;
      case Directive::Include: {
        AddReference(ReferenceKind::Include, d.name, false, number);
        const size_t column = pieceColumn_ + static_cast<size_t>(d.name.data() - raw.data()) + 1;
        PlaceReference(number, column, column + d.name.size());
        return;
      }
      case Directive::None: return;
    }
  }

  /// The characters that begin or end a string or a comment, or end the
  /// line.
  static bool IsSpecial(char c) {
    static constexpr struct Table {
      bool of[256] = {};
      constexpr Table() {
        for (char s : {'"', '\'', '[', '&', '/', '*', '\r', '\n'}) of[static_cast<unsigned char>(s)] = true;
      }
    } kSpecial;
    return kSpecial.of[static_cast<unsigned char>(c)];
  }

  /// Whether the line is a comment or preprocessor line as a whole: `*`,
  /// `#`, or NOTE (the whole word) as its first word.
  static bool IsCommentLine(std::string_view raw, size_t spaces) {
    size_t first = SkipBlanks(raw, spaces);
    if (first >= raw.size()) return false;
    if (raw[first] == '*' || raw[first] == '#') return true;
    if (raw[first] != 'n' && raw[first] != 'N') return false;
    size_t end = first;
    while (end < raw.size() && IsNameChar(raw[end])) ++end;
    return IsAbbreviationOf(raw.substr(first, end - first), "note") &&
           (end == raw.size() || IsWhite(static_cast<unsigned char>(raw[end])));
  }

  /// The end of the run of plain code characters from `from` on (sixteen
  /// looked at together where the processor can).
  static size_t PlainRun(std::string_view raw, size_t from) {
#if defined(__SSE2__)
    const char* p = raw.data();
    // The special characters among sixteen at `at`, one bit each.
    auto specials = [p](size_t at) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      auto is = [&v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
      __m128i hit = _mm_or_si128(_mm_or_si128(is('"'), is('\'')), _mm_or_si128(is('['), is('&')));
      hit = _mm_or_si128(hit, _mm_or_si128(_mm_or_si128(is('/'), is('*')), _mm_or_si128(is('\r'), is('\n'))));
      return static_cast<unsigned>(_mm_movemask_epi8(hit));
    };
    if (raw.size() >= 16) {
      for (; from + 16 <= raw.size(); from += 16) {
        if (const unsigned mask = specials(from)) return from + static_cast<size_t>(__builtin_ctz(mask));
      }
      if (from >= raw.size()) return from;
      // The last sixteen bytes, less those already looked at.
      const size_t last = raw.size() - 16;
      const unsigned mask = specials(last) >> (from - last);
      return mask != 0 ? from + static_cast<size_t>(__builtin_ctz(mask)) : raw.size();
    }
#endif
    while (from < raw.size() && !IsSpecial(raw[from])) ++from;
    return from;
  }

  /// Copies the plain run from `from` to `run` into `out`; `previous`
  /// becomes its last character that is no blank, when it has one.
  static void CopyPlain(std::string_view raw, size_t from, size_t run, std::string& out, char& previous) {
    out.append(raw, from, run - from);
    for (size_t k = run; k > from; --k) {
      if (!IsWhite(static_cast<unsigned char>(raw[k - 1]))) {
        previous = raw[k - 1];
        break;
      }
    }
  }

  /// The line without its comments and with its strings emptied; a
  /// whole-line comment gives nothing.
  /// Fills `out` (kept from line to line, so that its room is reused).
  /// `spaces`: the blanks and tabs the line begins with.
  std::string_view Clean(std::string_view raw, size_t spaces, std::string& out) {
    out.clear();
    lineLiterals_.clear();
    lineRuns_.clear();
    size_t i = 0;
    char previous = ' ';  // the last character of code before here
    if (!inBlockComment_ && !inText_) {
      if (IsCommentLine(raw, spaces)) return out;
      // A line with nothing to take out is its own clean text.
      size_t run = PlainRun(raw, spaces);
      lineRuns_.emplace_back(0, 0);
      if (run == raw.size() || raw[run] == '\r' || raw[run] == '\n') return raw.substr(0, run);
      // Else that plain start is taken as it stands, and the rest read on.
      CopyPlain(raw, 0, run, out, previous);
      i = run;
    }
    CleanFrom(raw, i, out, previous);
    return out;
  }

  /// The rest of Clean from `i` on: strings, comments and code, character
  /// by character (runs of plain code whole).
  void CleanFrom(std::string_view raw, size_t i, std::string& out, char previous) {
    char quote = 0;
    size_t literalFrom = 0;
    for (; i < raw.size(); ++i) {
      if (!quote && !inBlockComment_) {
        size_t run = PlainRun(raw, i);
        if (run > i) {
          Mark(out.size(), i);
          CopyPlain(raw, i, run, out, previous);
          i = run;
          if (i >= raw.size()) break;
        }
      }
      char c = raw[i];
      if (inBlockComment_) {
        if (c == '*' && i + 1 < raw.size() && raw[i + 1] == '/') {
          inBlockComment_ = false;
          ++i;
        }
        continue;
      }
      if (quote) {
        if (c == quote) {
          NoteLiteral(raw.substr(literalFrom, i - literalFrom), out.size() - 1);
          Mark(out.size(), i);
          out += c;
          quote = 0;
        }
        continue;
      }
      if (c == '\r' || c == '\n') break;
      if (c == '&' && i + 1 < raw.size() && raw[i + 1] == '&') break;
      if (slashComments_ && c == '/' && i + 1 < raw.size() && raw[i + 1] == '/') break;
      if (slashComments_ && c == '/' && i + 1 < raw.size() && raw[i + 1] == '*') {
        inBlockComment_ = true;
        ++i;
        continue;
      }
      if (c == '"' || c == '\'') {
        quote = c;
        Mark(out.size(), i);
        out += c;
        literalFrom = i + 1;
        continue;
      }
      // A bracket is a string unless it follows a name, a closing bracket
      // or parenthesis: then it is an array's subscript.
      if (c == '[' && !(IsNameChar(previous) || previous == ']' || previous == ')')) {
        quote = ']';
        Mark(out.size(), i);
        out += c;
        continue;
      }
      Mark(out.size(), i);
      out += c;
      if (!IsWhite(static_cast<unsigned char>(c))) previous = c;
    }
  }

  /// A string of the line that could name a routine (a name, no longer
  /// than names are kept), by the place of its opening quote in the clean
  /// text.
  void NoteLiteral(std::string_view text, size_t at) {
    if (text.empty() || text.size() > kNameRoom || !IsNameStart(text[0]) || lineLiterals_.size() >= kMostLiterals)
      return;
    for (char c : text) {
      if (!IsNameChar(c)) return;
    }
    lineLiterals_.emplace_back(at, std::string(text));
  }

  /// The routine a string at `at` of the statement names, or null.
  const std::string* LiteralAt(size_t at) const {
    for (const auto& [place, text] : statementLiterals_) {
      if (place == at) return &text;
    }
    return nullptr;
  }

  /// NAME( of a built-in that takes a routine's name as a string: the
  /// argument that names it (1 for the first), else 0.
  static int CallbackArgument(std::string_view name) {
    static constexpr struct {
      std::string_view name;
      int argument;
    } kTakers[] = {{"achoice", 7}, {"dbedit", 6}, {"memoedit", 7}};
    for (const auto& taker : kTakers) {
      if (EqualIgnoringCase(name, taker.name)) return taker.argument;
    }
    return 0;
  }

  /// The string at the `argument`th argument of the call whose "(" is at
  /// `open`: a routine named by name.
  void CallbackIn(std::string_view text, size_t open, int argument, uint32_t line) {
    int depth = 0;
    int at = 1;
    size_t start = open + 1;
    for (size_t i = open; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '(' || c == '{' || c == '[') ++depth;
      if (c == ')' || c == '}' || c == ']') {
        if (--depth == 0) break;
      }
      if (depth == 1 && c == ',') {
        if (++at > argument) break;
        start = i + 1;
      }
      if (at == argument && depth == 1 && (c == '"' || c == '\'') && i >= start) {
        // The argument must be the string alone.
        if (SkipBlanks(text, start) != i) return;
        const std::string* name = LiteralAt(i);
        if (!name) return;
        const size_t close = text.find(c, i + 1);
        if (close == std::string_view::npos) return;
        const size_t after = SkipBlanks(text, close + 1);
        if (after < text.size() && text[after] != ',' && text[after] != ')') return;
        AddReference(ReferenceKind::Callback, *name, false, line);
        // The string's text is out of the clean statement: it stands
        // between its quotes.
        const StatementPlaces::Place opening = PlaceAt(i);
        const StatementPlaces::Place shut = PlaceAt(close);
        if (opening.line != 0 && opening.line == shut.line)
          PlaceReference(opening.line, opening.column + 1, shut.column);
        return;
      }
    }
  }

  /// A reference of the statement; its place is that of `target` when it
  /// stands in the statement's text, else `at` to `end` of the statement
  /// when given (else not known).
  void AddReference(ReferenceKind kind, std::string_view target, bool macro, uint32_t line,
                    size_t at = std::string_view::npos, size_t end = std::string_view::npos) {
    const std::string_view text = statementText_;
    if (!text.empty() && target.data() >= text.data() && target.data() <= text.data() + text.size() &&
        !target.empty()) {
      at = static_cast<size_t>(target.data() - text.data());
      end = at + target.size();
    }
    AddReferenceAt(kind, target, macro, line);
    if (at == std::string_view::npos || at > text.size()) return;
    const StatementPlaces::Place first = PlaceAt(at);
    if (first.line == 0) return;
    // The column after the name's last character.
    uint32_t endColumn = first.column;
    if (end > at) {
      const StatementPlaces::Place last = PlaceAt(end - 1);
      endColumn = last.line == first.line ? last.column + 1 : first.column + static_cast<uint32_t>(end - at);
    }
    PlaceReference(first.line, first.column, endColumn);
  }

  /// The place of the last reference made.
  void PlaceReference(uint32_t line, size_t column, size_t endColumn) {
    Reference& r = model_.references.back();
    r.nameLine = line;
    r.column = static_cast<uint32_t>(std::min<size_t>(column, UINT32_MAX));
    r.endColumn = static_cast<uint32_t>(std::min<size_t>(endColumn, UINT32_MAX));
  }

  void AddReferenceAt(ReferenceKind kind, std::string_view target, bool macro, uint32_t line) {
    Reference& r = model_.references.emplace_back();
    r.kind = kind;
    r.macro = macro;
    target = target.substr(0, std::min(target.size(), kNameRoom));
    r.target.resize(target.size());
    for (size_t i = 0; i < target.size(); ++i) r.target[i] = UpperChar(target[i]);
    r.file = file_;
    r.line = line;
    r.from = current_;
  }

  /// A file name after a command: a word, with its extension when it has
  /// one ("MENU.PRG"), a "(expr)" or a macro.
  bool FileName(std::string_view text, Words& s, std::string& name, bool& macro) {
    size_t at = s.Position();
    while (at < text.size() && IsWhite(static_cast<unsigned char>(text[at]))) ++at;
    if (at < text.size() && text[at] == '(') {
      macro = true;
      name.clear();
      nameAt_ = nameEnd_ = at;
      return true;
    }
    size_t start = at;
    if (at < text.size() && IsPathStart(text[at]) && HoldsAName(text, at)) {
      // A name that begins with no letter: a path ("..\data\cust", "\x"),
      // or a name of digits ("2nd", "1999").
      macro = false;
    } else {
      Word w;
      if (!s.Next(w)) return false;
      macro = w.macro;
      start = w.at;
      at = w.at + w.text.size();
    }
    // A name may go on with an extension or a path ("data\cust.dbf").
    size_t end = at;
    // ALIAS->NAME is no name of a file.
    while (end < text.size() && IsFileNameChar(text[end]) &&
           !(text[end] == '-' && end + 1 < text.size() && text[end + 1] == '>')) {
      ++end;
    }
    name = std::string(text.substr(start, end - start));
    nameAt_ = start;
    nameEnd_ = end;
    s.Seek(end);
    return true;
  }

  /// A file name that begins with no letter begins with a digit or the
  /// marks of a path.
  static bool IsPathStart(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '\\' || c == '/'; }

  /// Whether the run of file name characters at `at` holds a letter or a
  /// digit (a lone "/" is an operator).
  static bool HoldsAName(std::string_view text, size_t at) {
    for (; at < text.size() && IsFileNameChar(text[at]); ++at) {
      if (IsNameChar(text[at])) return true;
    }
    return false;
  }

  /// The characters a file name written in a program may hold: those of
  /// names, the point, the path separators, the drive colon, the other
  /// marks a DOS name may hold, and the bytes above 127.
  static bool IsFileNameChar(char c) {
    static constexpr struct Table {
      bool of[256] = {};
      constexpr Table() {
        for (int c = 0; c < 256; ++c) of[c] = (kNameCharClasses.of[c] & 2) != 0 || c >= 128;
        for (char m : std::string_view(".\\/:$#@%{}~^!-")) of[static_cast<unsigned char>(m)] = true;
      }
    } kFileName;
    return kFileName.of[static_cast<unsigned char>(c)];
  }

  /// Finds the word `word` from the scanner's position on; the scanner then
  /// stands after it.
  static bool FindWord(Words& s, std::string_view word) {
    Word w;
    while (s.Next(w)) {
      if (!w.macro && IsExactly(w.text, word)) return true;
    }
    return false;
  }

  void FileAfter(std::string_view text, Words& s, ReferenceKind kind, uint32_t line) {
    std::string name;
    bool macro = false;
    if (FileName(text, s, name, macro)) AddReference(kind, name, macro, line, nameAt_, nameEnd_);
  }

  /// A list of files after a command: a, b, c.
  void FilesAfter(std::string_view text, Words& s, ReferenceKind kind, uint32_t line) {
    FileAfter(text, s, kind, line);
    for (;;) {
      size_t at = s.Position();
      while (at < text.size() && IsWhite(static_cast<unsigned char>(text[at]))) ++at;
      if (at >= text.size() || text[at] != ',') break;
      s.Seek(at + 1);
      FileAfter(text, s, kind, line);
    }
  }

  [[gnu::always_inline]] void Statement(std::string_view text, uint32_t line) {
    tokens_.Reset(text);
    statementText_ = text;
    Commands(text, line);
    // The names, once a PROCEDURE or FUNCTION has become the routine the
    // statement stands in.
    if (model_.withNames) {
      if (oneLine_) {
        places_.Clear();
        PlaceLine(0, oneLineFrom_, oneLineNumber_);
      }
      ScanStatementNames(tokens_, places_, line, file_, current_, cfg_, model_);
    }
    statementText_ = {};
  }

  /// Marks a command that reads no calls after its words.
  static constexpr size_t kNoCalls = std::string_view::npos;

  void Commands(std::string_view text, uint32_t line) {
    Words s(tokens_);
    Word first;
    if (!s.Next(first)) return;
    // Only a statement's own first word is a command.
    size_t lead = SkipBlanks(text);
    if (first.at != lead) {
      if (text[lead] == '!') {
        AddReference(ReferenceKind::Run, text.substr(lead + 1, std::min<size_t>(text.size() - lead - 1, 40)), false,
                     line);
        return;
      }
      Calls(text, 0, line);
      return;
    }
    if (cfg_.CompilerDialect && ClassStatement(text, s, first, line)) return;
    const int before = current_;
    size_t callsFrom = Command(text, s, first.text, line);
    // IF (x), ELSEIF (x), CASE (x): a statement word is no call, whatever
    // routine bears its name.
    if (callsFrom == 0 && !first.macro) {
      const size_t after = SkipBlanks(text, first.at + first.text.size());
      if (after < text.size() && text[after] == '(' && IsStatementWord(first.text)) callsFrom = after;
    }
    if (callsFrom != kNoCalls) Calls(text, callsFrom, line);
    // A statement of the file's body before its first routine.
    if (before == current_ && current_ == program_ && !first.macro) {
      bool& body = model_.definitions[static_cast<size_t>(program_)].body;
      if (!body && !IsDeclarationWord(first.text)) body = true;
    }
  }

  /// Whether `w` is a word that begins a statement of the language's own
  /// (IF, ELSEIF, CASE, WHILE...) or a control word of the dialect; an
  /// interpreter takes their abbreviations of four letters or more too.
  bool IsStatementWord(std::string_view w) const {
    const bool abbreviations = !cfg_.CompilerDialect;
    auto matches = [&](std::string_view word) {
      return abbreviations ? IsAbbreviationOf(w, word) : EqualIgnoringCase(w, word);
    };
    if (kControlWords.Holds(w, abbreviations)) return true;
    for (const WordEntry& e : cfg_.ControlWordList) {
      if (e.word.find(' ') == std::string::npos && matches(e.word)) return true;
    }
    return false;
  }

  /// The declarations and directives a file of routines may hold before
  /// its first routine without having a body of its own.
  static bool IsDeclarationWord(std::string_view w) { return kDeclarations.Holds(w, false); }

  /// The statement's command, first word `w`, the scanner after it: its
  /// references, and where its calls are read from (kNoCalls for none).
  size_t Command(std::string_view text, Words& s, std::string_view w, uint32_t line) {
    const StatementWord* command = kCommands.Find(w);
    if (command == nullptr) return 0;
    switch (RoutineOf(command->kind)) {
      case CommandRoutine::RoutineAfter:
        return DefinesAfter(s, command->kind == StatementKind::Static, line) ? kNoCalls : 0;
      case CommandRoutine::Procedure: Define(s, DefinitionKind::Procedure, false, line); return kNoCalls;
      case CommandRoutine::Function: Define(s, DefinitionKind::Function, false, line); return kNoCalls;
      case CommandRoutine::Text:
        // TEXT [TO ...]: the block starts on the next line.
        inText_ = true;
        return kNoCalls;
      case CommandRoutine::Do: return Do(text, s, line);
      case CommandRoutine::Set: return Set(text, s, line);
      case CommandRoutine::Save: return SaveOrRestore(text, s, true, line);
      case CommandRoutine::Restore: return SaveOrRestore(text, s, false, line);
      case CommandRoutine::On:
        if (!FindWord(s, "do")) return kNoCalls;
        // ON ... DO name WITH args: the arguments' calls.
        FileAfter(text, s, ReferenceKind::OnEvent, line);
        return s.Position();
      case CommandRoutine::Report: return Form(text, s, ReferenceKind::ReportForm, line);
      case CommandRoutine::Label: return Form(text, s, ReferenceKind::LabelForm, line);
      case CommandRoutine::Run: return Run(text, s, line);
      case CommandRoutine::Use: return Use(text, s, line);
      case CommandRoutine::Index: return Index(text, s, line);
      case CommandRoutine::Append: return AppendFrom(text, s, line);
      case CommandRoutine::Copy: return CopyTo(text, s, line);
      case CommandRoutine::None: break;
    }
    return 0;
  }

  /// The statements of classes: CLASS / CREATE CLASS name [FROM a, b] ...
  /// ENDCLASS declares a class (its class function) whose lines hold no
  /// calls, but for the code of an INLINE method; METHOD name [CLASS cls]
  /// (ACCESS, ASSIGN too) outside a declaration begins the method
  /// CLS:NAME, of the file's last class when no CLASS names one.  False
  /// for any other statement (the scanner where it was).
  /// The words after CLASS that declare a member of the class.
  static bool IsClassMember(std::string_view w) {
    static constexpr std::string_view kMembers[] = {"var", "data", "method", "message", "access", "assign"};
    return std::any_of(std::begin(kMembers), std::end(kMembers), [&](std::string_view m) { return IsExactly(w, m); });
  }

  bool ClassStatement(std::string_view text, Words& s, const Word& first, uint32_t line) {
    const std::string_view w = first.text;
    if (first.macro) return false;
    // Outside a declaration only these words begin a class statement: any
    // other statement is left as it is, its second word not read.
    if (!inClass_) {
      static constexpr std::string_view kOpeners[] = {"endclass", "end",    "class", "create",
                                                      "method",   "access", "assign"};
      if (std::none_of(std::begin(kOpeners), std::end(kOpeners), [&](std::string_view o) { return IsExactly(w, o); })) {
        return false;
      }
    }
    const size_t mark = s.Position();
    Word second;
    const bool hasSecond = s.Next(second) && !second.macro;
    if (IsExactly(w, "endclass") || (IsExactly(w, "end") && hasSecond && IsExactly(second.text, "class"))) {
      if (!inClass_) s.Seek(mark);
      const bool was = inClass_;
      inClass_ = false;
      return was;
    }
    // CLASS VAR, CLASS DATA, CLASS METHOD... within a declaration declare
    // a member shared by the class's objects, no class.
    bool declares = IsExactly(w, "class") && hasSecond && !(inClass_ && IsClassMember(second.text));
    Word name = second;
    if (!declares && IsExactly(w, "create") && hasSecond && IsExactly(second.text, "class")) {
      declares = s.Next(name) && !name.macro;
    }
    if (declares) {
      DeclareClass(s, name, line);
      return true;
    }
    const bool method = IsExactly(w, "method") || IsExactly(w, "access") || IsExactly(w, "assign");
    if (inClass_ && (IsAbbreviationOf(w, "function") || IsAbbreviationOf(w, "procedure") || IsExactly(w, "static") ||
                     IsExactly(w, "init") || IsExactly(w, "exit"))) {
      // A routine ends a declaration that has no ENDCLASS.
      inClass_ = false;
    }
    if (inClass_) {
      // A declaration's line: only an INLINE method's code holds calls.
      if (!(method || IsExactly(w, "message")) || !hasSecond) return true;
      Word word;
      while (s.Next(word)) {
        if (word.macro || !IsExactly(word.text, "inline")) continue;
        DefineMethod(className_, second.text, line);
        inClass_ = true;
        Calls(text, word.at + word.text.size(), line);
        current_ = classFunction_;
        break;
      }
      return true;
    }
    if (!method || !hasSecond) {
      s.Seek(mark);
      return false;
    }
    // METHOD [PROCEDURE | FUNCTION] name[(...)] [CLASS cls]
    if (IsExactly(second.text, "procedure") || IsExactly(second.text, "function")) {
      if (!s.Next(name) || name.macro) return true;
    }
    std::string_view cls = className_;
    Word word;
    while (s.Next(word)) {
      if (word.macro || !IsExactly(word.text, "class")) continue;
      Word owner;
      if (s.Next(owner) && !owner.macro) cls = owner.text;
      break;
    }
    if (cls.empty()) {
      s.Seek(mark);
      return false;
    }
    const std::string owner(cls);
    DefineMethod(owner, name.text, line);
    return true;
  }

  /// CLASS name [FROM | INHERIT a, b]: the class function, and the parents.
  void DeclareClass(Words& s, const Word& name, uint32_t line) {
    Define(name.text, DefinitionKind::Function, false, line);
    classFunction_ = current_;
    inClass_ = true;
    className_ = UpperAscii(name.text.substr(0, std::min(name.text.size(), kNameRoom)));
    std::vector<std::string>& parents = model_.classParents[className_];
    Word word;
    bool inList = false;
    while (s.Next(word) && parents.size() < kMostParents) {
      if (word.macro) continue;
      if (IsExactly(word.text, "from") || IsExactly(word.text, "inherit")) {
        inList = true;
      } else if (inList) {
        parents.push_back(UpperAscii(word.text.substr(0, std::min(word.text.size(), kNameRoom))));
      }
    }
  }

  /// The method CLS:NAME begins.
  void DefineMethod(std::string_view cls, std::string_view name, uint32_t line) {
    std::string full(cls);
    full += ':';
    full += name;
    Define(full, DefinitionKind::Method, false, line);
  }

  /// STATIC, INIT or EXIT before PROCEDURE name or FUNCTION name: a
  /// routine begins.  False (the scanner where it was) for any other
  /// statement.
  bool DefinesAfter(Words& s, bool isStatic, uint32_t line) {
    Word second;
    size_t mark = s.Position();
    if (s.Next(second)) {
      const StatementWord* routine = kCommands.Find(second.text);
      if (routine && (routine->kind == StatementKind::Procedure || routine->kind == StatementKind::Function)) {
        Define(s, routine->kind == StatementKind::Function ? DefinitionKind::Function : DefinitionKind::Procedure,
               isStatic, line);
        return true;
      }
    }
    s.Seek(mark);
    return false;
  }

  /// DO name [WITH ...], DO WHILE cond, DO CASE.
  size_t Do(std::string_view text, Words& s, uint32_t line) {
    Word target;
    size_t mark = s.Position();
    if (s.Next(target) && !target.macro && kDoWords.Find(target.text)) return s.Position();
    s.Seek(mark);
    std::string name;
    bool macro = false;
    if (FileName(text, s, name, macro)) AddReference(ReferenceKind::Do, name, macro, line, nameAt_, nameEnd_);
    return s.Position();
  }

  /// SET KEY n TO name, SET PROCEDURE / FORMAT / INDEX / VIEW TO file; any
  /// other setting is read for calls.
  size_t Set(std::string_view text, Words& s, uint32_t line) {
    Word what;
    if (!s.Next(what)) return s.Position();
    const StatementWord* setting = kSettings.Find(what.text);
    if (setting == nullptr) return s.Position();
    ReferenceKind kind;
    switch (setting->kind) {
      case StatementKind::Key:
        if (FindWord(s, "to")) FileAfter(text, s, ReferenceKind::SetKey, line);
        return kNoCalls;
      case StatementKind::Procedure: kind = ReferenceKind::SetProcedure; break;
      case StatementKind::Format: kind = ReferenceKind::Format; break;
      case StatementKind::Index: kind = ReferenceKind::Index; break;
      case StatementKind::View: kind = ReferenceKind::SetView; break;
      default: return s.Position();
    }
    if (!FindWord(s, "to")) return kNoCalls;
    if (kind == ReferenceKind::Index)
      FilesAfter(text, s, kind, line);  // SET INDEX TO a, b, c
    else
      FileAfter(text, s, kind, line);
    return kNoCalls;
  }

  /// REPORT FORM name, LABEL FORM name; without FORM the whole statement
  /// is read for calls.
  size_t Form(std::string_view text, Words& s, ReferenceKind kind, uint32_t line) {
    Word form;
    if (!s.Next(form) || !IsExactly(form.text, "form")) return 0;
    FileAfter(text, s, kind, line);
    return s.Position();
  }

  /// RUN command: its first word.
  size_t Run(std::string_view text, const Words& s, uint32_t line) {
    std::string_view rest = text.substr(s.Position());
    rest = rest.substr(SkipBlanks(rest));
    if (!rest.empty() && rest[0] == '(') {
      // RUN (expr): the command is known when the program runs.
      const size_t open = static_cast<size_t>(rest.data() - text.data());
      AddReference(ReferenceKind::Run, {}, true, line, open, open);
      return s.Position();
    }
    size_t end = 0;
    while (end < rest.size() && !IsWhite(static_cast<unsigned char>(rest[end]))) ++end;
    AddReference(ReferenceKind::Run, rest.substr(0, end), false, line);
    return kNoCalls;
  }

  /// USE name [INDEX a, b...] (USE IN area names no database).
  size_t Use(std::string_view text, Words& s, uint32_t line) {
    std::string name;
    bool macro = false;
    if (FileName(text, s, name, macro)) {
      if (macro || !IsExactly(name, "in")) AddReference(ReferenceKind::Use, name, macro, line, nameAt_, nameEnd_);
      size_t mark = s.Position();
      if (FindWord(s, "index"))
        FilesAfter(text, s, ReferenceKind::Index, line);
      else
        s.Seek(mark);
    }
    return s.Position();
  }

  /// INDEX ON key TO file: the key is read for calls.
  size_t Index(std::string_view text, Words& s, uint32_t line) {
    size_t mark = s.Position();
    Word on;
    if (s.Next(on) && IsExactly(on.text, "on")) {
      if (FindWord(s, "to")) FileAfter(text, s, ReferenceKind::Index, line);
    }
    return mark;
  }

  size_t AppendFrom(std::string_view text, Words& s, uint32_t line) {
    Word from;
    size_t mark = s.Position();
    if (s.Next(from) && IsExactly(from.text, "from")) FileAfter(text, s, ReferenceKind::AppendFrom, line);
    return mark;
  }

  size_t CopyTo(std::string_view text, Words& s, uint32_t line) {
    size_t mark = s.Position();
    if (FindWord(s, "to")) FileAfter(text, s, ReferenceKind::CopyTo, line);
    return mark;
  }

  /// SAVE TO file, RESTORE FROM file (SAVE SCREEN and RESTORE SCREEN name
  /// none).
  size_t SaveOrRestore(std::string_view text, Words& s, bool save, uint32_t line) {
    size_t mark = s.Position();
    Word next;
    if (s.Next(next) && !IsExactly(next.text, "screen")) {
      s.Seek(mark);
      if (FindWord(s, save ? "to" : "from")) {
        FileAfter(text, s, save ? ReferenceKind::SaveTo : ReferenceKind::RestoreFrom, line);
      }
    }
    return kNoCalls;
  }

  void Define(Words& s, DefinitionKind kind, bool isStatic, uint32_t line) {
    Word name;
    if (!s.Next(name) || name.macro) return;
    Define(name.text, kind, isStatic, line);
  }

  void Define(std::string_view name, DefinitionKind kind, bool isStatic, uint32_t line) {
    // The routines of a file stand after its class declarations' end.
    inClass_ = false;
    Definition d;
    d.name = UpperAscii(name.substr(0, std::min(name.size(), kNameRoom)));
    d.kind = kind;
    d.isStatic = isStatic;
    d.file = file_;
    d.line = line;
    if (!ifs_.empty()) {
      // (The duplicates' check compares the files too.)
      d.ifGroup = ifs_.back().first;
      d.ifBranch = ifs_.back().second;
    }
    current_ = static_cast<int>(model_.definitions.size());
    model_.definitions.push_back(std::move(d));
  }

  /// The name(...) calls of an expression, from `from` on: each "(" is
  /// found and the name before it read backwards, so that a line without
  /// parentheses costs one search.
  void Calls(std::string_view text, size_t from, uint32_t line) {
    std::string_view rest = text.substr(from);
    for (size_t open = 0;; ++open) {
      const char* found = FindByte(rest.data() + open, rest.size() - open, '(');
      if (!found) break;
      open = static_cast<size_t>(found - rest.data());
      size_t end = open;
      while (end > 0 && (rest[end - 1] == ' ' || rest[end - 1] == '\t')) --end;
      size_t start = end;
      while (start > 0 && IsNameChar(rest[start - 1])) --start;
      // A name begins at a letter or underscore: leading digits are not of it.
      while (start < end && !IsNameStart(rest[start])) ++start;
      if (start == end) continue;
      bool macro = start > 0 && rest[start - 1] == '&';
      size_t wordStart = macro ? start - 1 : start;
      // obj:method( and alias->( are no calls.
      size_t before = wordStart;
      while (before > 0 && (rest[before - 1] == ' ' || rest[before - 1] == '\t')) --before;
      if (before > 1 && rest[before - 1] == ':' && rest[before - 2] == ':' && !macro) {
        // ::name( : a method of the class the statement stands in.
        AddReference(ReferenceKind::Call, rest.substr(wordStart, end - wordStart), false, line);
        model_.references.back().self = true;
        continue;
      }
      if (before > 0 && rest[before - 1] == ':') continue;
      if (before > 1 && rest[before - 1] == '>' && rest[before - 2] == '-') continue;
      size_t beforeAt = before > 0 ? before - 1 : 0;
      while (beforeAt > 0 && (rest[beforeAt - 1] == ' ' || rest[beforeAt - 1] == '\t')) --beforeAt;
      if (before > 0 && rest[before - 1] == '@' && !macro && beforeAt > 0 &&
          (rest[beforeAt - 1] == '(' || rest[beforeAt - 1] == ',')) {
        // @name() as an argument: the routine itself, passed by reference
        // (@row, col SAY begins a command).
        AddReference(ReferenceKind::Callback, rest.substr(wordStart, end - wordStart), false, line);
        continue;
      }
      AddReference(ReferenceKind::Call, rest.substr(wordStart, end - wordStart), macro, line);
      if (const int argument = macro ? 0 : CallbackArgument(rest.substr(wordStart, end - wordStart))) {
        CallbackIn(text, from + open, argument, line);
      }
    }
  }

  Model& model_;
  const Configuration& cfg_;
  int file_;
  bool slashComments_;
  int current_ = -1;
  int program_ = -1;  // the file's own definition
  /// The #if blocks open: each one's group and the branch being read.
  std::vector<std::pair<uint32_t, uint32_t>> ifs_;
  uint32_t ifGroups_ = 0;
  static constexpr size_t kDeepestIf = 256;
  /// The strings of the line, and of the statement, that could name a
  /// routine: (place in the clean text, the string).
  std::vector<std::pair<size_t, std::string>> lineLiterals_;
  std::vector<std::pair<size_t, std::string>> statementLiterals_;
  static constexpr size_t kMostLiterals = 4096;
  bool inClass_ = false;   // within CLASS ... ENDCLASS
  std::string className_;  // the file's last class declared
  int classFunction_ = -1;
  bool inText_ = false;
  bool inBlockComment_ = false;
  std::string statement_;
  std::string code_;        // the line being read, cleaned
  StatementTokens tokens_;  // of the statement being read
  uint32_t statementLine_ = 0;
  /// Where the statement's characters stand: the runs of the line being
  /// read (its clean text from a place on is the line from a place on),
  /// the line's piece's place in its physical line, and the statement's.
  std::vector<std::pair<size_t, size_t>> lineRuns_;
  size_t pieceColumn_ = 0;
  StatementPlaces places_;
  /// A statement of one line: its places are those of the line's runs
  /// from `oneLineFrom_` on.
  bool oneLine_ = false;
  size_t oneLineFrom_ = 0;
  uint32_t oneLineNumber_ = 0;
  std::string_view statementText_;  // while a statement is read
  /// The span of the statement the last FileName read.
  size_t nameAt_ = 0;
  size_t nameEnd_ = 0;
};

}  // namespace

std::vector<int> Model::FindByName(std::string_view name) const {
  std::vector<int> found;
  for (size_t i = 0; i < definitions.size(); ++i) {
    if (SameRoutineName(definitions[i].name, name, significantLength)) found.push_back(static_cast<int>(i));
  }
  return found;
}

void AddProgramText(Model& model, const Configuration& cfg, const ModelFile& file, InputFile& in) {
  model.significantLength = cfg.SignificantLength;
  model.files.push_back(file);
  FileReader reader(model, cfg, static_cast<int>(model.files.size() - 1));
  reader.Read(in);
}

Model ReadProgramPart(const Configuration& cfg, const ModelFile& file, InputFile& in, bool withNames, NameUses* room) {
  Model part;
  part.withNames = withNames;
  if (room) {
    part.names = std::move(*room);
    part.names.clear();
  }
  AddProgramText(part, cfg, file, in);
  return part;
}

std::vector<NameUse> MoveNamesInto(Model& part, NameTable& table, NameUses* room) {
  // Each name is taken in the order the part met it, as reading the file
  // into the model itself would have met it.
  std::vector<NameRef> names(part.nameTable.size());
  for (size_t id = 0; id < part.nameTable.size(); ++id) names[id] = table.Intern(part.nameTable[id].text);
  std::vector<NameUse> uses;
  uses.reserve(part.names.size());
  for (size_t i = 0; i < part.names.size(); ++i) {
    NameUse& use = uses.emplace_back(part.names[i]);
    if (!use.name.empty()) use.name = names[use.name.id()];
    if (use.alias != 0) use.alias = names[use.alias - 1].id() + 1;
  }
  for (TableWrite& w : part.writes) {
    if (w.alias != 0) w.alias = names[w.alias - 1].id() + 1;
  }
  if (room) *room = std::move(part.names);
  part.names = NameUses();
  part.nameTable = NameTable();
  return uses;
}

void AddProgramPart(Model& model, const Model& part, const std::vector<NameUse>* uses) {
  // Every member that reading a file fills is taken from the part here (the
  // calls and uses of #define names are found later, by ResolveCalls and
  // BindNames): a member added to Model is added here too, or said to need
  // nothing.
  static_assert(sizeof(Model) == 720, "a member was added to Model: AddProgramPart takes it from the part");
  model.significantLength = part.significantLength;
  const int file = static_cast<int>(model.files.size());
  const int firstDefinition = static_cast<int>(model.definitions.size());
  for (const ModelFile& f : part.files) model.files.push_back(f);
  for (const Definition& d : part.definitions) {
    Definition& added = model.definitions.emplace_back(d);
    added.file = file;
    if (added.entry >= 0) added.entry += firstDefinition;
  }
  for (const Reference& r : part.references) {
    Reference& added = model.references.emplace_back(r);
    added.file = file;
    if (added.from >= 0) added.from += firstDefinition;
    if (added.to >= 0) added.to += firstDefinition;
  }
  auto add = [&model, file, firstDefinition](NameUse use) {
    use.file = file;
    if (use.from >= 0) use.from += firstDefinition;
    model.names.push_back(use);
  };
  if (uses) {
    for (const NameUse& use : *uses) add(use);
  } else {
    // Each name is taken in the order the part met it, as reading the file
    // into the model itself would have met it.
    std::vector<NameRef> names(part.nameTable.size());
    for (size_t id = 0; id < part.nameTable.size(); ++id) names[id] = model.nameTable.Intern(part.nameTable[id].text);
    for (size_t i = 0; i < part.names.size(); ++i) {
      NameUse use = part.names[i];
      if (!use.name.empty()) use.name = names[use.name.id()];
      if (use.alias != 0) use.alias = names[use.alias - 1].id() + 1;
      add(use);
    }
  }
  for (const Model::SourceProblem& p : part.sourceProblems) {
    if (model.sourceProblems.size() >= Model::kMostSourceProblems) break;
    Model::SourceProblem& added = model.sourceProblems.emplace_back(p);
    if (added.file >= 0) added.file = file;
  }
  for (const TableWrite& w : part.writes) {
    if (model.writes.size() >= kMostTableWrites) break;
    TableWrite& added = model.writes.emplace_back(w);
    added.file = file;
    if (added.from >= 0) added.from += firstDefinition;
    if (added.alias != 0 && !uses) added.alias = model.nameTable.Intern(part.nameTable[added.alias - 1].text).id() + 1;
  }
  for (const TableOpen& o : part.opens) {
    TableOpen& added = model.opens.emplace_back(o);
    added.file = file;
  }
  for (const std::string& name : part.defines) {
    if (model.defines.size() >= kMostDefines) break;
    model.defines.insert(name);
  }
  for (const auto& [cls, parents] : part.classParents) {
    std::vector<std::string>& all = model.classParents[cls];
    for (size_t i = 0; i < parents.size() && all.size() < kMostParents; ++i) all.push_back(parents[i]);
  }
}

void AddIncludedText(Model& model, InputFile& in, std::vector<std::string>& includes) {
  constexpr size_t kMostIncludes = 4096;
  ProgramLines lines(in);
  std::string_view piece;
  bool ended = false;
  bool lineStart = true;
  while (lines.Next(piece, ended)) {
    const bool whole = lineStart;
    lineStart = ended;
    if (!whole) continue;
    const Directive d = ReadDirective(piece, 0);
    if ((d.kind == Directive::Define || d.kind == Directive::Translate) && model.defines.size() < kMostDefines)
      model.defines.insert(UpperAscii(d.name));
    if (d.kind == Directive::Include && includes.size() < kMostIncludes) includes.emplace_back(d.name);
  }
}

namespace {

/// A hash that finds a string key by a string_view.
struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return static_cast<size_t>(HashText(s)); }
};

bool HasSmallLetter(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

namespace {

/// The lookups that resolve the calls of a model, made once: definitions
/// by name, the dialect's own words, the program files by base name and
/// their procedure files.
class CallResolver {
 public:
  CallResolver(Model& model, const Configuration& cfg)
      : model_(model), cfg_(cfg), significant_(static_cast<size_t>(std::max(1, model.significantLength))) {
    // Each name key's id is its place in byName_: the keys in the order of
    // their first definitions.
    for (size_t i = 0; i < model.definitions.size(); ++i) {
      const Definition& def = model.definitions[i];
      // A method is reached through its class only.
      if (def.kind == DefinitionKind::Method) {
        methods_.emplace(def.name, static_cast<int>(i));
        continue;
      }
      CandidatesOf(NameKey(def.name, model.significantLength)).push_back(static_cast<int>(i));
    }
    // The dialect's own words (a udf name is always a call).
    for (const WordEntry& e : cfg.KeywordArray) keywords_.insert(UpperAscii(e.word));
    for (const std::string& u : cfg.UdfNames) keywords_.erase(UpperAscii(u));
    builtins_.insert(cfg.BuiltinFunctions.begin(), cfg.BuiltinFunctions.end());
    for (size_t f = 0; f < model.files.size(); ++f) {
      std::string fb, fe;
      SplitName(FileNameOf(model.files[f].name), fb, fe);
      fileByBase_.emplace(UpperAscii(fb), static_cast<int>(f));
    }
    programOf_.assign(model.files.size(), -1);
    for (size_t d = 0; d < model.definitions.size(); ++d) {
      const Definition& def = model.definitions[d];
      if (def.kind == DefinitionKind::Program && programOf_[static_cast<size_t>(def.file)] < 0) {
        programOf_[static_cast<size_t>(def.file)] = static_cast<int>(d);
      }
    }
    // The procedure files: every SET PROCEDURE TO of the set (a compiled
    // dialect links them all), or those of the file before the call.  SET
    // PROCEDURE TO reaches the procedure file's program.
    procedureFiles_.resize(model.files.size());
    isProcedureFile_.assign(model.files.size(), false);
    for (Reference& r : model.references) {
      if (r.kind != ReferenceKind::SetProcedure || r.macro) continue;
      // The file the name was found as, else the first of its base name.
      int f = r.found >= 0 ? r.found : r.found == Reference::kOutside ? -1 : FileOf(r.target);
      if (f < 0) continue;
      procedureFiles_[static_cast<size_t>(r.file)].push_back({r.line, f});
      isProcedureFile_[static_cast<size_t>(f)] = true;
      r.to = programOf_[static_cast<size_t>(f)];
    }
  }

  /// Every call's target (kNotACall for a word of the dialect).
  void ResolveAll() {
    for (Reference& r : model_.references) {
      if (r.self)
        ResolveSelf(r);
      else if (TraitsOf(r.kind).routine && !r.macro)
        Resolve(r);
    }
  }

  /// Names defined more than once: routines visible across files, and
  /// program files, each among their own kind.
  void FindDuplicates() {
    model_.duplicates.clear();
    // The keys in the order of their first definitions.
    for (const std::vector<int>& definitions : byName_) {
      std::vector<int> routines, programs;
      for (int d : definitions) {
        const Definition& def = model_.definitions[static_cast<size_t>(d)];
        if (def.kind == DefinitionKind::Program)
          programs.push_back(d);
        else if (!def.isStatic)
          routines.push_back(d);
      }
      if (routines.size() > 1 && !InExclusiveBranches(routines)) model_.duplicates.push_back(routines);
      if (programs.size() > 1) model_.duplicates.push_back(programs);
    }
  }

 private:
  /// Whether every two of `definitions` stand in different branches of
  /// one #if of one file.
  bool InExclusiveBranches(const std::vector<int>& definitions) const {
    constexpr size_t kMostCompared = 16;
    if (definitions.size() > kMostCompared) return false;
    for (size_t i = 0; i < definitions.size(); ++i) {
      const Definition& a = model_.definitions[static_cast<size_t>(definitions[i])];
      if (a.ifGroup == 0) return false;
      for (size_t j = i + 1; j < definitions.size(); ++j) {
        const Definition& b = model_.definitions[static_cast<size_t>(definitions[j])];
        if (b.file != a.file || b.ifGroup != a.ifGroup || b.ifBranch == a.ifBranch) return false;
      }
    }
    return true;
  }

  /// The definitions of a name key (capitals, cut to the significant
  /// length), added when new.
  std::vector<int>& CandidatesOf(const std::string& key) {
    int& place = key.empty() ? unnamed_ : PlaceOf(routineNames_.Intern(key).id());
    if (place < 0) {
      place = static_cast<int>(byName_.size());
      byName_.emplace_back();
    }
    return byName_[static_cast<size_t>(place)];
  }

  int& PlaceOf(uint32_t id) {
    if (id >= placeOfName_.size()) placeOfName_.resize(id + 1, -1);
    return placeOfName_[id];
  }

  /// The definitions whose name key is `key` as written (letter case
  /// ignored).
  const std::vector<int>& Candidates(std::string_view key) {
    static const std::vector<int> kNone;
    if (key.empty()) return unnamed_ < 0 ? kNone : byName_[static_cast<size_t>(unnamed_)];
    NameRef name = routineNames_.Find(key);
    return name.empty() ? kNone : byName_[static_cast<size_t>(placeOfName_[name.id()])];
  }

  /// The file of the set whose base name is that of `name`, or -1.
  int FileOf(const std::string& name) const {
    std::string base, ext;
    SplitName(name, base, ext);
    auto it = fileByBase_.find(UpperAscii(base));
    return it == fileByBase_.end() ? -1 : it->second;
  }

  /// One call to a routine or program.
  void Resolve(Reference& r) {
    std::string_view target = r.target;
    // DO SUB\REPORTS runs the program REPORTS of a subdirectory.
    size_t separator = target.find_last_of("\\/:");
    if (separator != std::string_view::npos) target = target.substr(separator + 1);
    // DO MENU.PRG names the program file (a name of a point and more).
    size_t dot = target.rfind('.');
    bool namesFile = dot != std::string_view::npos && dot != 0;
    if (namesFile) target = target.substr(0, dot);
    const std::vector<int>& candidates = Candidates(target.substr(0, std::min(target.size(), significant_)));
    if (r.kind == ReferenceKind::Call && candidates.empty() && !model_.defines.empty() &&
        model_.defines.count(std::string(target)) != 0) {
      r.to = kDefineCall;
      return;
    }
    if (r.kind == ReferenceKind::Call && candidates.empty()) {
      // A built-in function of the dialect, not defined in the set: a
      // built-in call; another word of the dialect's own: no call.  The
      // targets are in capitals as read (else a copy in capitals).
      std::string upper;
      if (HasSmallLetter(target)) target = upper = UpperAscii(target);
      if (builtins_.find(target) != builtins_.end()) {
        r.builtin = true;
      } else if (keywords_.find(target) != keywords_.end()) {
        r.to = kNotACall;
      } else if (!cfg_.CompilerDialect && target.size() >= 4) {
        // An interpreter takes a word's abbreviation of four letters or
        // more for the word (SUBS for SUBSTR, STOR for STORE).
        if (IsBuiltinAbbreviation(target))
          r.builtin = true;
        else if (cfg_.IsKeyword(target))
          r.to = kNotACall;
      } else {
        // A compiler resolves the functions it compiles itself by their
        // first four letters too (SUBS( for SUBSTR(, REPL( for REPLICATE().
        r.builtin = target.size() >= 4 && IsReservedAbbreviation(target);
      }
      return;
    }
    // A definition of the call's exact name wins over those that only agree
    // in the significant letters.
    const std::vector<int>& chosen = ExactFirst(candidates, target);
    if (namesFile) {
      r.to = ProgramOf(chosen, r);
    } else {
      r.to = Routine(chosen, r);
    }
  }

  /// ::NAME( in a method of class C: C:NAME, else the first its parents
  /// (and theirs, breadth first) define; no call when none of the set does.
  void ResolveSelf(Reference& r) {
    r.to = kNotACall;
    if (r.from < 0) return;
    const std::string& from = model_.definitions[static_cast<size_t>(r.from)].name;
    const size_t colon = from.find(':');
    if (colon == std::string::npos) return;
    const int found = MethodOf(from.substr(0, colon + 1) + r.target, 0);
    if (found >= 0) r.to = found;
  }

  /// The method CLS:NAME of `key`: the class's own, else the first its
  /// parents reach, each parent's line whole before the next (-1 for
  /// none).  Each key is looked up once; a ring of classes ends where it
  /// closes.
  int MethodOf(const std::string& key, int depth) {
    constexpr int kPending = -2;
    constexpr int kDeepest = 256;
    auto [memo, added] = methodOf_.emplace(key, kPending);
    if (!added) return memo->second == kPending ? -1 : memo->second;
    int found = -1;
    auto own = methods_.find(key);
    if (own != methods_.end()) {
      found = own->second;
    } else if (depth < kDeepest) {
      const size_t colon = key.find(':');
      auto parents = model_.classParents.find(key.substr(0, colon));
      if (parents != model_.classParents.end()) {
        const std::string name = key.substr(colon);
        for (size_t k = 0; k < parents->second.size() && found < 0; ++k) {
          found = MethodOf(parents->second[k] + name, depth + 1);
        }
      }
    }
    methodOf_[key] = found;
    return found;
  }

  /// Whether `word` (capitals, four letters or more) begins one of the
  /// functions a compiler of the Clipper family compiles itself, and that
  /// function is a built-in of the dialect.
  bool IsReservedAbbreviation(std::string_view word) const {
    static constexpr std::string_view kReserved[] = {
        "CMONTH",  "DELETED", "DEVPOS", "EMPTY",    "FCOUNT", "FIELDNAME", "INKEY", "LASTREC", "LOWER",
        "LTRIM",   "MONTH",   "PCOUNT", "RECCOUNT", "RECNO",  "REPLICATE", "RLOCK", "ROUND",   "RTRIM",
        "SECONDS", "SELECT",  "SETPOS", "SPACE",    "SUBSTR", "TRANSFORM", "UPPER", "VALTYPE"};
    for (std::string_view full : kReserved) {
      if (word.size() < full.size() && full.substr(0, word.size()) == word) {
        return builtins_.find(std::string(full)) != builtins_.end();
      }
    }
    return false;
  }

  /// Whether `word` (capitals) begins one of the dialect's built-in
  /// functions.
  bool IsBuiltinAbbreviation(std::string_view word) const {
    const std::vector<std::string>& all = cfg_.BuiltinFunctions;
    auto it = std::lower_bound(all.begin(), all.end(), word,
                               [](const std::string& a, std::string_view b) { return std::string_view(a) < b; });
    return it != all.end() && std::string_view(*it).substr(0, word.size()) == word;
  }

  /// The candidates named exactly `target` (letter case ignored) when some
  /// are and others are not, else all of them.
  const std::vector<int>& ExactFirst(const std::vector<int>& candidates, std::string_view target) {
    bool someExact = false;
    bool someOther = false;
    for (int d : candidates) {
      if (EqualIgnoringCase(model_.definitions[static_cast<size_t>(d)].name, target))
        someExact = true;
      else
        someOther = true;
    }
    if (!someExact || !someOther) return candidates;
    exact_.clear();
    for (int d : candidates) {
      if (EqualIgnoringCase(model_.definitions[static_cast<size_t>(d)].name, target)) exact_.push_back(d);
    }
    return exact_;
  }

  /// The first of `candidates` that `accept` takes, or -1.
  template <typename Accept>
  int Pick(const std::vector<int>& candidates, Accept&& accept) const {
    for (int d : candidates) {
      if (accept(model_.definitions[static_cast<size_t>(d)])) return d;
    }
    return -1;
  }

  /// The routine a call by name reaches, looked for where the dialect
  /// looks: the calling file, the procedure files, the libraries, then
  /// anywhere (compiled) or a program file of the name.
  int Routine(const std::vector<int>& candidates, const Reference& r) const {
    auto visibleRoutine = [](const Definition& d) { return !d.isStatic && d.kind != DefinitionKind::Program; };
    int found =
        Pick(candidates, [&](const Definition& d) { return d.file == r.file && d.kind != DefinitionKind::Program; });
    // Any procedure file of the set: the first definition, in file-set
    // order, that stands in one.
    auto inAnyProcedureFile = [&] {
      return Pick(candidates, [&](const Definition& d) {
        return isProcedureFile_[static_cast<size_t>(d.file)] && visibleRoutine(d);
      });
    };
    if (found < 0 && cfg_.CompilerDialect) {
      found = inAnyProcedureFile();
    } else if (found < 0) {
      // An interpreter knows the procedure files opened before the call:
      // those of the file itself first, then those its callers opened.
      for (const auto& [line, f] : procedureFiles_[static_cast<size_t>(r.file)]) {
        if (line > r.line) continue;
        found = Pick(candidates, [&, f = f](const Definition& d) { return d.file == f && visibleRoutine(d); });
        if (found >= 0) break;
      }
      if (found < 0) found = inAnyProcedureFile();
    }
    if (found < 0) {
      found = Pick(candidates, [&](const Definition& d) {
        return model_.files[static_cast<size_t>(d.file)].library && visibleRoutine(d);
      });
    }
    if (found < 0 && cfg_.CompilerDialect) found = Pick(candidates, visibleRoutine);
    if (found < 0) found = ProgramOf(candidates, r);
    return found;
  }

  /// The program file a DO reaches: the file its name was found as on
  /// disk, else the first of the name (none for a name outside the
  /// application).
  int ProgramOf(const std::vector<int>& candidates, const Reference& r) const {
    if (r.found == Reference::kOutside) return -1;
    if (r.found >= 0) {
      int d = Pick(candidates,
                   [&](const Definition& def) { return def.kind == DefinitionKind::Program && def.file == r.found; });
      if (d >= 0) return d;
    }
    return Pick(candidates, [](const Definition& d) { return d.kind == DefinitionKind::Program; });
  }

  Model& model_;
  const Configuration& cfg_;
  const size_t significant_;
  /// The definitions of each name key, the keys in the order of their
  /// first definitions; the key's place by its id in routineNames_, or
  /// unnamed_ for the empty key.
  std::vector<std::vector<int>> byName_;
  NameTable routineNames_;
  std::vector<int> placeOfName_;
  int unnamed_ = -1;
  std::unordered_set<std::string, KeyHash, std::equal_to<>> keywords_;
  std::unordered_set<std::string, KeyHash, std::equal_to<>> builtins_;  // the dialect's functions
  std::unordered_map<std::string, int> fileByBase_;
  std::vector<int> programOf_;                                         // the program definition of each file
  std::vector<std::vector<std::pair<uint32_t, int>>> procedureFiles_;  // (line, file) of each file's SET PROCEDURE
  std::vector<bool> isProcedureFile_;
  std::vector<int> exact_;                         // ExactFirst's choice
  std::unordered_map<std::string, int> methods_;   // CLASS:NAME to its definition
  std::unordered_map<std::string, int> methodOf_;  // MethodOf's answers
};

/// A compiled dialect's program file of routines only: its first routine
/// is its entry.
void MarkModules(Model& model) {
  std::vector<bool> hasCode(model.definitions.size(), false);
  for (const Reference& r : model.references) {
    // An #include is no code of the file's own.
    if (r.from >= 0 && r.kind != ReferenceKind::Include) hasCode[static_cast<size_t>(r.from)] = true;
  }
  for (size_t d = 0; d < model.definitions.size(); ++d) {
    Definition& def = model.definitions[d];
    if (def.kind != DefinitionKind::Program || hasCode[d] || def.body) continue;
    // Its first routine that is neither a class's function nor a method.
    for (size_t e = d + 1; e < model.definitions.size() && model.definitions[e].file == def.file; ++e) {
      const Definition& routine = model.definitions[e];
      if (routine.kind == DefinitionKind::Method || model.classParents.count(routine.name) != 0) continue;
      if (routine.kind != DefinitionKind::Program) {
        def.module = true;
        def.entry = static_cast<int>(e);
        break;
      }
    }
  }
}

}  // namespace

/// A class's function reaches its methods (which messages its objects are
/// sent is not known) and its parents' functions: one call of each, at the
/// method's line and at the class's.
void AddClassCalls(Model& model) {
  if (model.classParents.empty()) return;
  std::unordered_map<std::string, int> classFunction;
  for (size_t d = 0; d < model.definitions.size(); ++d) {
    const Definition& def = model.definitions[d];
    if (def.kind == DefinitionKind::Function && model.classParents.count(def.name) != 0) {
      classFunction.emplace(def.name, static_cast<int>(d));
    }
  }
  auto call = [&model](int from, int to, uint32_t line) {
    const Definition& target = model.definitions[static_cast<size_t>(to)];
    Reference& r = model.references.emplace_back();
    r.kind = ReferenceKind::Call;
    r.target = target.name;
    r.file = model.definitions[static_cast<size_t>(from)].file;
    r.line = line;
    r.from = from;
    r.to = to;
  };
  for (const auto& [cls, d] : classFunction) {
    for (const std::string& parent : model.classParents[cls]) {
      auto it = classFunction.find(parent);
      if (it != classFunction.end() && it->second != d)
        call(d, it->second, model.definitions[static_cast<size_t>(d)].line);
    }
  }
  const size_t count = model.definitions.size();
  for (size_t m = 0; m < count; ++m) {
    const Definition& def = model.definitions[m];
    if (def.kind != DefinitionKind::Method) continue;
    auto it = classFunction.find(def.name.substr(0, def.name.find(':')));
    if (it != classFunction.end()) call(it->second, static_cast<int>(m), def.line);
  }
}

void ResolveCalls(Model& model, const Configuration& cfg) {
  CallResolver resolver(model, cfg);
  resolver.ResolveAll();
  AddClassCalls(model);
  // Calls to the dialect's own words are no references at all, nor those
  // of #define's pseudo-functions, which are kept aside.
  constexpr size_t kMostDefineCalls = size_t{1} << 20;
  model.defineCalls.clear();
  if (!model.defines.empty()) {
    for (const Reference& r : model.references) {
      if (r.to != kDefineCall || model.defineCalls.size() >= kMostDefineCalls) continue;
      model.defineCalls.push_back(r);
      model.defineCalls.back().to = -1;
    }
  }
  model.references.erase(std::remove_if(model.references.begin(), model.references.end(),
                                        [](const Reference& r) { return r.to == kNotACall || r.to == kDefineCall; }),
                         model.references.end());
  if (cfg.CompilerDialect) MarkModules(model);
  resolver.FindDuplicates();
}

Model BuildModel(const Configuration& cfg, const std::vector<ModelFile>& programs) {
  Model model;
  model.significantLength = cfg.SignificantLength;
  for (const ModelFile& f : programs) {
    std::unique_ptr<InputFile> in = InputFile::Open(f.path, InputFile::Mode::Text);
    if (!in) continue;
    AddProgramText(model, cfg, f, *in);
  }
  ResolveCalls(model, cfg);
  return model;
}

}  // namespace vexo
