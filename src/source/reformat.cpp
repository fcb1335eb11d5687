#include "source/reformat.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"
#include "source/lines.h"
#include "source/text.h"
#include "source/text_blocks.h"

namespace vexo {

namespace {

constexpr char kCtrlZ = 26;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

/// "&&" at `i`: the rest of the text is an inline comment.
bool CommentStartsAt(const std::string& text, size_t i) {
  return text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&';
}

}  // namespace

bool DialectWords::IsKeyword(std::string_view word) const {
  if (!keywords) return false;
  if (!keywordIndex || !keywordIndex->BuiltFor(keywords->size())) return vexo::IsKeyword(*keywords, word);
  if (keywords->empty()) return false;
  LoweredWord lowered(word);
  return keywordIndex->Contains(lowered.View());
}

void ProgramLineSink::Indent(int16_t) {}
void ProgramLineSink::Text(std::string_view) {}
void ProgramLineSink::Statement(std::string&, bool, int16_t, long) {}
void ProgramLineSink::TextBlockLine(std::string&, int16_t, long) {}
void ProgramLineSink::LineRead(long) {}
void ProgramLineSink::LineDone() {}
void ProgramLineSink::Nesting(long, bool) {}
void ProgramLineSink::LinesDone(long) {}

// ---- the line-level routines ------------------------------------------------

bool MatchControlWord(std::string_view word, std::string_view line) {
  size_t i = 0, j = 0;
  for (;;) {
    while (i < word.size() && IsWhite(static_cast<unsigned char>(word[i]))) ++i;
    if (i == word.size()) break;
    while (j < line.size() && IsWhite(static_cast<unsigned char>(line[j]))) ++j;
    if (j == line.size() || line[j] == '(') return false;
    if (LowerChar(word[i]) != LowerChar(line[j])) return false;
    ++i;
    ++j;
  }
  // The word must end where the line's word ends: white space (its line end
  // counts) must follow.
  return j < line.size() && IsWhite(static_cast<unsigned char>(line[j]));
}

int FindControlWord(const WordList& words, std::string_view statement, const WordEntry** current) {
  if (words.empty()) return kPlainLine;
  if (ListingTextStarts(statement)) return kTextLine;
  if (StartsWithIgnoringCase(statement, "note")) return kNoteLine;
  // A control word whose first character is no blank matches only a
  // statement whose first character other than a blank is that letter.
  const size_t first = SkipBlanks(statement);
  const char lead = first < statement.size() ? LowerChar(statement[first]) : '\0';
  for (const WordEntry& e : words) {
    if (!e.word.empty() && !IsWhite(static_cast<unsigned char>(e.word[0])) && LowerChar(e.word[0]) != lead) continue;
    if (MatchControlWord(e.word, statement)) {
      if (current) *current = &e;
      return kControlLine;
    }
  }
  return kPlainLine;
}

bool RecaseLine(const DialectWords& words, char& openQuote, std::string& text) {
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && !IsLineEnd(text[i])) {
    char c = text[i];
    if (openQuote || c == '\'' || c == '"' || c == '[') {
      if (!openQuote) {
        openQuote = c == '[' ? ']' : c;
        ++i;
      }
      while (i < n && text[i] != openQuote && !IsLineEnd(text[i])) ++i;
      if (i == n) return false;  // the string goes on in the next text
      openQuote = 0;
      if (IsLineEnd(text[i])) return false;
      ++i;  // past the closing character
      continue;
    }
    if (CommentStartsAt(text, i)) return true;
    if (IsWordStart(static_cast<unsigned char>(c))) {
      size_t start = i++;
      // "&&" also ends a word that runs into it ("x&& note"): what follows is
      // a comment, whose case is kept.
      while (i < n && IsWordChar(static_cast<unsigned char>(text[i])) && !CommentStartsAt(text, i)) ++i;
      std::string_view word(text.data() + start, i - start);
      bool keyword = (i < n && text[i] == '(') || words.IsKeyword(word);
      ApplyCase(keyword ? words.keywordCase : words.variableCase, text.data() + start, i - start);
      continue;
    }
    ++i;
  }
  return false;
}

bool EndsWithContinuation(std::string_view line) {
  for (size_t k = line.size(); k-- > 0;) {
    unsigned char c = static_cast<unsigned char>(line[k]);
    if (c < 32 || c == 127 || c >= 128) continue;
    return c == ';';
  }
  return false;
}

namespace {

// ---- the engine ---------------------------------------------------------------

/// One program through the engine.  The listing reads pieces of at most
/// 254 characters, each a line of its own.  The reformatter keeps every
/// line whole in the new text (each 254-character piece still counts in the
/// line number) and keeps every byte, NUL bytes included; a line longer than
/// kPiece is read and written piece by piece, so that memory stays flat
/// whatever the line's length.  Pieces are cut after a character that is
/// neither part of a word nor '&', so that words, "&&" and a word's "(" stay
/// in one piece (a word longer than a piece is the exception).
class Engine {
 public:
  static constexpr size_t kPiece = 65536;

  Engine(InputFile& in, LineReading reading, const DialectWords& words, ReformatCarry& carry, ProgramLineSink& sink)
      : in_(in), reformat_(reading == LineReading::Reformat), words_(words), carry_(carry), sink_(sink) {}

  void Run() {
    std::string line;
    while (Next(line)) HandleLine(line);
    sink_.LinesDone(lineNumber_);
  }

 private:
  // ---- reading ----

  bool Next(std::string& line) {
    long pieces = 1;
    long_ = false;
    if (!reformat_) {
      if (!in_.ReadLine(line, kLinePiece)) return false;
    } else {
      if (!ReadPiece(line)) return false;
      uint64_t length = line.size();
      if (goesOn_) {
        long_ = true;
        length += ScanRest();
      }
      pieces = static_cast<long>((length + kLinePiece - 1) / kLinePiece);
    }
    lineNumber_ += pieces;
    lineEnded_ = long_ ? restEnded_ : (!line.empty() && line.back() == '\n');
    lineGoesOn_ = goesOn_;
    sink_.LineRead(lineNumber_);
    return true;
  }

  /// True when the line just read ends (after its first piece) with ';' as
  /// EndsWithContinuation sees it.
  bool Continues(std::string_view statement) const {
    if (long_ && restLast_) return restLast_ == ';';
    return EndsWithContinuation(statement);
  }

  /// The next piece of the current line: up to its line end or kPiece
  /// bytes.  goesOn_ tells that the line continues after it.
  bool ReadPiece(std::string& piece) {
    piece.swap(held_);
    held_.clear();
    goesOn_ = false;
    if (!piece.empty() && piece.back() == '\n') return true;
    if (in_.AppendLine(piece, kPiece)) return true;
    if (piece.size() < kPiece) return !piece.empty();
    goesOn_ = true;
    for (size_t k = piece.size(); k-- > 0;) {
      unsigned char c = static_cast<unsigned char>(piece[k]);
      if (!IsWordChar(c) && c != '&') {
        held_.assign(piece, k + 1, std::string::npos);
        piece.resize(k + 1);
        break;
      }
    }
    return true;
  }

  /// Reads ahead to the end of the line and back: its length after the
  /// first piece, whether it ends with a line end, and its last character
  /// that EndsWithContinuation looks at.
  uint64_t ScanRest() {
    uint64_t here = in_.Tell();
    uint64_t length = held_.size();
    restLast_ = 0;
    for (char c : held_) NoteLast(c);
    restEnded_ = false;
    for (int c; (c = in_.GetByte()) >= 0;) {
      ++length;
      if (c == '\n') {
        restEnded_ = true;
        break;
      }
      NoteLast(static_cast<char>(c));
    }
    in_.Seek(here);
    return length;
  }

  void NoteLast(char ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 127 || c >= 128) return;
    restLast_ = ch;
  }

  /// Writes the rest of a long line (recased or as it stands; leading
  /// blanks skipped while nothing of the statement was written).
  void StreamRest(bool recase, bool skipBlanks) {
    std::string piece;
    bool comment = false;
    while (goesOn_ && ReadPiece(piece)) {
      if (skipBlanks) {
        size_t s = SkipBlanks(piece);
        piece.erase(0, s);
        if (piece.empty()) continue;
        skipBlanks = false;
      }
      if (recase && !comment) comment = RecaseLine(words_, carry_.openQuote, piece);
      sink_.Text(piece);
    }
    if (skipBlanks && restEnded_) sink_.Text("\n");
    lineGoesOn_ = false;
  }

  // ---- writing ----

  void WriteStatement(std::string statement, bool recase) {
    if (level_ < 0) level_ = 0;
    // A statement is empty when nothing but its line end is left; a single
    // character without a line end (the last line of a file) is kept.
    const bool empty = statement.empty();
    // Recased as a whole before it is wrapped, so that a wrapped statement
    // reads the same as its reformatted line.
    const bool comment = recase && !empty && RecaseLine(words_, carry_.openQuote, statement);
    if (!reformat_) {
      sink_.Statement(statement, empty, level_, lineNumber_);
      return;
    }
    sink_.Indent(level_);
    if (!empty)
      sink_.Text(statement);
    else if (lineEnded_ && !lineGoesOn_)
      sink_.Text("\n");
    if (lineGoesOn_) StreamRest(recase && !comment, empty);
  }

  void WriteCodeLine(std::string statement) { WriteStatement(std::move(statement), true); }
  void WriteCommentLine(std::string statement) { WriteStatement(std::move(statement), false); }

  /// A text block line, written as it stands: no indentation, no recasing.
  void WriteTextBlockLine(std::string& line) {
    if (!reformat_) {
      sink_.TextBlockLine(line, level_, lineNumber_);
      return;
    }
    sink_.Text(line);
    if (lineGoesOn_) StreamRest(false, false);
  }

  /// The lines after TEXT up to the one whose first word begins with
  /// "endt", which is written as a statement; or up to the end of the file.
  void TextBlock() {
    std::string line;
    while (Next(line)) {
      size_t s = SkipBlanks(line);
      std::string_view statement(line.data() + s, line.size() - s);
      if (ListingTextEnds(statement)) {
        WriteCodeLine(std::string(statement));
        return;
      }
      WriteTextBlockLine(line);
      sink_.LineDone();
    }
  }

  /// A nesting level changed by a control word's number, kept within
  /// kMaxIndentLevel (a negative level is reset by the caller).
  static int16_t Nested(int16_t level, int16_t change) {
    int next = level + change;
    return static_cast<int16_t>(std::min<int>(next, kMaxIndentLevel));
  }

  void HandleLine(const std::string& line) {
    const std::string statement = line.substr(SkipBlanks(line));
    const char first = statement.empty() ? '\0' : statement[0];
    if (first == '*') {
      WriteCommentLine(statement);
    } else if (first == '@' || first == '?' || carry_.continuationPending) {
      WriteCodeLine(statement);
      carry_.continuationPending = Continues(statement);
    } else {
      if (statement.size() > 2) carry_.continuationPending = Continues(statement);
      const WordEntry* entry = nullptr;
      switch (words_.controlWords ? FindControlWord(*words_.controlWords, statement, &entry) : kPlainLine) {
        case kNoteLine: WriteCommentLine(statement); break;
        case kControlLine: {
          const long before = level_;
          level_ = Nested(level_, entry->IndentBefore);
          WriteCodeLine(statement);
          sink_.LineDone();
          level_ = Nested(level_, entry->IndentAfter);
          const bool reset = level_ < 0;
          if (reset) level_ = 0;
          sink_.Nesting(reset ? 0 : level_ - before, reset);
          return;
        }
        case kTextLine:
          WriteCodeLine(statement);
          sink_.LineDone();
          TextBlock();
          return;
        default: WriteCodeLine(statement); break;
      }
    }
    sink_.LineDone();
  }

  InputFile& in_;
  const bool reformat_;
  const DialectWords& words_;
  ReformatCarry& carry_;
  ProgramLineSink& sink_;
  int16_t level_ = 0;        // the nesting depth
  long lineNumber_ = 0;      // the number of the source line last read (each 254-character piece counts)
  bool lineEnded_ = true;    // the line being written ended with a line end
  bool lineGoesOn_ = false;  // the line being written goes on after the piece read
  std::string held_;         // read past the cut, the start of the next piece
  bool goesOn_ = false;      // the line continues after the piece read last
  bool long_ = false;        // the line being handled is read in pieces
  bool restEnded_ = true;    // the long line ends with a line end
  char restLast_ = 0;        // its last character that is not a control one
};

/// The reformat's text into a string, in the program's line ends; the
/// progress goes on to `watch`.
class TextInto : public ProgramLineSink {
 public:
  TextInto(std::string& text, bool crlf, int tablength, ProgramLineSink* watch)
      : text_(text), crlf_(crlf), step_(tablength > 1 ? static_cast<size_t>(tablength) : 1), watch_(watch) {}
  /// A level is a blank and tablength - 1 more.
  void Indent(int16_t levels) override {
    if (levels > 0) text_.append(static_cast<size_t>(levels) * step_, ' ');
  }
  void Text(std::string_view piece) override {
    if (!crlf_) {
      text_.append(piece);
      return;
    }
    for (size_t k; (k = piece.find('\n')) != std::string_view::npos; piece.remove_prefix(k + 1)) {
      text_.append(piece.substr(0, k));
      text_.append("\r\n");
    }
    text_.append(piece);
  }
  void LineRead(long n) override {
    if (watch_) watch_->LineRead(n);
  }
  void Nesting(long change, bool reset) override {
    if (watch_) watch_->Nesting(change, reset);
  }
  void LinesDone(long n) override {
    if (watch_) watch_->LinesDone(n);
  }

 private:
  std::string& text_;
  bool crlf_;
  size_t step_;
  ProgramLineSink* watch_;
};

std::string Reformat(std::string_view bytes, const DialectWords& words, ReformatCarry& carry, ProgramLineSink* watch) {
  const ProgramShape shape = ShapeOfProgram(bytes);
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 8);
  TextInto sink(text, shape.crlf, words.tablength, watch);
  auto in = InputFile::FromBytes(std::string(bytes.substr(0, shape.textEnd)), InputFile::Mode::Text);
  RunProgramLines(*in, LineReading::Reformat, words, carry, sink);
  text.append(bytes.substr(shape.textEnd));
  return text;
}

/// The lines ListProgramLines hands over.
class LinesTo : public ProgramLineSink {
 public:
  explicit LinesTo(const std::function<void(const ListedLine&)>& each) : each_(each) {}
  void Indent(int16_t levels) override { depth_ = levels; }
  void Text(std::string_view piece) override {
    for (size_t k; (k = piece.find('\n')) != std::string_view::npos; piece.remove_prefix(k + 1)) {
      Append(piece.substr(0, k));
      End();
    }
    Append(piece);
  }
  void Finish() {
    if (!text_.empty() || depth_ > 0) End();
  }

 private:
  void Append(std::string_view part) {
    if (text_.size() + part.size() > kListedLineRoom) {
      part = part.substr(0, kListedLineRoom - text_.size());
      cut_ = true;
    }
    text_.append(part);
  }
  void End() {
    each_(ListedLine{depth_, text_, cut_});
    text_.clear();
    cut_ = false;
    depth_ = 0;
  }
  const std::function<void(const ListedLine&)>& each_;
  std::string text_;
  bool cut_ = false;
  int depth_ = 0;
};

}  // namespace

ProgramShape ShapeOfProgram(std::string_view bytes) {
  ProgramShape shape;
  shape.textEnd = std::min(bytes.find(kCtrlZ), bytes.size());
  const size_t nl = bytes.substr(0, shape.textEnd).find('\n');
  shape.crlf = nl != std::string_view::npos && nl > 0 && bytes[nl - 1] == '\r';
  return shape;
}

void RunProgramLines(InputFile& in, LineReading reading, const DialectWords& words, ReformatCarry& carry,
                     ProgramLineSink& sink) {
  Engine(in, reading, words, carry, sink).Run();
}

std::string ReformatProgram(std::string_view bytes, const DialectWords& words, ReformatCarry& carry) {
  return Reformat(bytes, words, carry, nullptr);
}

std::string ReformatProgram(std::string_view bytes, const DialectWords& words, ReformatCarry& carry,
                            ProgramLineSink& watch) {
  return Reformat(bytes, words, carry, &watch);
}

void ListProgramLines(InputFile& in, const DialectWords& words, const std::function<void(const ListedLine&)>& each) {
  ReformatCarry fresh;
  LinesTo sink(each);
  RunProgramLines(in, LineReading::Reformat, words, fresh, sink);
  sink.Finish();
}

}  // namespace vexo
