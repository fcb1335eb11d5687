// The listing and the reformatter: one engine reads a program file, follows
// the nesting of control structures through the configured control words,
// indents every statement to its depth and recases its words.  The L run
// writes the listing to the report; the R run writes the work file VEXO.$$$
// beside the program file, which ReplaceWithReformatted then puts in its place.
#include "programs/listing.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/brk.h"
#include "platform/format.h"
#include "programs/programs.h"
#include "report/page.h"
#include "run/run_context.h"
#include "run/status.h"
#include "source/lines.h"
#include "source/text_blocks.h"

namespace vexo {

Listing::Listing(RunContext& r, PagedWriter* writer)
    : rc(r), w(writer), page(writer ? writer->page : ownPage), reformat(r.settings.mode == RunMode::Reformat) {}

namespace {

constexpr const char* kWorkFileName = "VEXO.$$$";
constexpr char kCtrlZ = 26;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

/// "&&" at `i`: the rest of the text is an inline comment.
bool CommentStartsAt(const std::string& text, size_t i) {
  return text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&';
}

}  // namespace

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

int FindControlWord(const RunContext& rc, std::string_view statement, const WordEntry** current) {
  const WordList& words = rc.config.ControlWordList;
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

bool RecaseLine(RunContext& rc, std::string& text) {
  const Configuration& cfg = rc.config;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && !IsLineEnd(text[i])) {
    char c = text[i];
    if (rc.OpenQuote || c == '\'' || c == '"' || c == '[') {
      if (!rc.OpenQuote) {
        rc.OpenQuote = c == '[' ? ']' : c;
        ++i;
      }
      while (i < n && text[i] != rc.OpenQuote && !IsLineEnd(text[i])) ++i;
      if (i == n) return false;  // the string goes on in the next text
      rc.OpenQuote = 0;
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
      bool keyword = (i < n && text[i] == '(') || cfg.IsKeyword(word);
      ApplyCase(keyword ? cfg.KeywordCase : cfg.VariableCase, text.data() + start, i - start);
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

void Out(Listing& l, std::string_view text) {
  if (l.reformat) {
    if (l.work) l.work(text);
  } else {
    l.w->Emit(text);
  }
}

/// IndentLevel times one character (the vertical line in the listing, a
/// space in the reformatted file) and tablength - 1 spaces.
void WriteIndentation(Listing& l) {
  RunContext& rc = l.rc;
  const size_t levels = rc.IndentLevel > 0 ? static_cast<size_t>(rc.IndentLevel) : 0;
  if (l.captured) {
    l.depth = static_cast<int>(levels);
    return;
  }
  if (levels == 0) return;
  std::string step(1, l.reformat ? ' ' : rc.config.vertical_line);
  if (rc.config.tablength > 1) step.append(static_cast<size_t>(rc.config.tablength - 1), ' ');
  // Written in pieces of bounded size: a deep level with a long tab length
  // makes a long indentation, never a large allocation.  The piece is made
  // once per file.
  const size_t perChunk = std::max<size_t>(1, 4096 / step.size());
  std::string& chunk = l.indentChunk;
  if (chunk.size() != perChunk * step.size() || chunk.compare(0, step.size(), step) != 0) {
    chunk.clear();
    for (size_t k = 0; k < perChunk; ++k) chunk += step;
  }
  for (size_t left = levels; left > 0;) {
    size_t k = std::min(left, perChunk);
    std::string_view piece(chunk.data(), k * step.size());
    if (l.reformat) {
      Out(l, piece);
    } else {
      l.w->EmitRaw(l.w->OwnText(piece));  // the listing's nesting marks
    }
    left -= k;
  }
}

/// The listing's "%4ld  " before each line.
void WriteLineNumber(Listing& l) {
  std::string& text = l.numberText;
  text.clear();
  AppendDecimal(text, l.ListingLineNumber, 4);
  text += "  ";
  l.w->Emit(text);
}

void WriteStatement(Listing& l, std::string statement, bool recase) {
  RunContext& rc = l.rc;
  if (rc.IndentLevel < 0) rc.IndentLevel = 0;
  // A statement is empty when nothing but its line end is left; a single
  // character without a line end (the last line of a file) is kept.
  const bool empty = statement.empty();
  // Recased as a whole before it is wrapped, so that a wrapped statement
  // reads the same as its reformatted line.
  const bool comment = recase && !empty && RecaseLine(rc, statement);
  if (l.reformat) {
    WriteIndentation(l);
    if (!empty)
      Out(l, statement);
    else if (l.lineEnded && !l.lineGoesOn)
      Out(l, "\n");
    if (l.lineGoesOn && l.restOfLine) l.restOfLine(recase && !comment, empty);
    return;
  }
  WrapLine(rc, l.page, statement);
  PagedWriter& w = *l.w;
  const std::string_view text = empty ? std::string_view("\n") : std::string_view(rc.LineBuffer);
  // The number, the indentation and the text in one write when the
  // indentation is of a usual size.
  const size_t levels = rc.IndentLevel > 0 ? static_cast<size_t>(rc.IndentLevel) : 0;
  const size_t step = 1 + static_cast<size_t>(std::max<int>(rc.config.tablength - 1, 0));
  if (levels <= 4096 / step) {
    std::string& whole = l.numberText;
    whole.clear();
    AppendDecimal(whole, l.ListingLineNumber, 4);
    whole += "  ";
    const size_t marks = whole.size();
    for (size_t k = 0; k < levels; ++k) {
      whole += rc.config.vertical_line;
      whole.append(step - 1, ' ');
    }
    if (w.utf8Users) {
      // The nesting marks are VEXO's own characters, the statement users' text.
      w.EmitRaw(whole.substr(0, marks) + w.OwnText(std::string_view(whole).substr(marks)) + w.UsersText(text));
      return;
    }
    whole.append(text);
    w.Emit(whole);
    return;
  }
  WriteLineNumber(l);
  WriteIndentation(l);
  w.Emit(text);
}

}  // namespace

void WriteCodeLine(Listing& l, std::string statement) { WriteStatement(l, std::move(statement), true); }

void WriteCommentLine(Listing& l, std::string statement) { WriteStatement(l, std::move(statement), false); }

namespace {

// ---- reading the program file -------------------------------------------------

/// The lines of the program file.  The listing reads pieces of at most 254
/// characters, each a line of its own.  The reformatter keeps every line
/// whole in the new text (each 254-character piece still counts in the line
/// number) and keeps every byte, NUL bytes included; a line longer than
/// kPiece is read and written piece by piece, so that memory stays flat
/// whatever the line's length.  Pieces are cut after a character that is
/// neither part of a word nor '&', so that words, "&&" and a word's "(" stay
/// in one piece (a word longer than a piece is the exception).
class LineSource {
 public:
  static constexpr size_t kPiece = 65536;

  LineSource(Listing& l, InputFile& in) : l_(l), in_(in) {}

  bool Next(std::string& line) {
    long pieces = 1;
    long_ = false;
    if (!l_.reformat) {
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
    l_.ListingLineNumber += pieces;
    l_.lineEnded = long_ ? restEnded_ : (!line.empty() && line.back() == '\n');
    l_.lineGoesOn = goesOn_;
    // The clock is asked every 32 lines: the figure is redrawn a few times a
    // second at most anyway.
    if (l_.reformat && !l_.captured && (!l_.rc.platform.clockMs || (l_.ListingLineNumber & 31) == 0) &&
        ProgressDue(l_.rc)) {
      ShowLineNumber();
    }
    return true;
  }

  /// True when the line just read ends (after its first piece) with ';' as
  /// EndsWithContinuation sees it.
  bool EndsWithContinuation(std::string_view statement) const {
    if (long_ && restLast_) return restLast_ == ';';
    return vexo::EndsWithContinuation(statement);
  }

  bool LineGoesOn() const { return goesOn_; }

  /// The R run's line count on the console.
  void ShowLineNumber() {
    ConsolePrintf(l_.rc, "%5ld\b\b\b\b\b", static_cast<long>(l_.ListingLineNumber));
    shown_ = l_.ListingLineNumber;
  }
  /// Draws the final figure when the last one drawn was an earlier one.
  void ShowFinalLineNumber() {
    if (l_.reformat && !l_.captured && shown_ != l_.ListingLineNumber) ShowLineNumber();
  }

  /// Writes the rest of a long line through `out`.
  void StreamRest(bool recase, bool skipBlanks, const std::function<void(std::string_view)>& out) {
    std::string piece;
    bool comment = false;
    while (goesOn_ && ReadPiece(piece)) {
      if (skipBlanks) {
        size_t s = SkipBlanks(piece);
        piece.erase(0, s);
        if (piece.empty()) continue;
        skipBlanks = false;
      }
      if (recase && !comment) comment = RecaseLine(l_.rc, piece);
      out(piece);
    }
    if (skipBlanks && restEnded_) out("\n");
    l_.lineGoesOn = false;
  }

 private:
  /// The next piece of the current line: up to its line end or kPiece
  /// bytes.  goesOn_ tells that the line continues after it.
  bool ReadPiece(std::string& piece) {
    piece.swap(carry_);
    carry_.clear();
    goesOn_ = false;
    if (!piece.empty() && piece.back() == '\n') return true;
    if (in_.AppendLine(piece, kPiece)) return true;
    if (piece.size() < kPiece) return !piece.empty();
    goesOn_ = true;
    for (size_t k = piece.size(); k-- > 0;) {
      unsigned char c = static_cast<unsigned char>(piece[k]);
      if (!IsWordChar(c) && c != '&') {
        carry_.assign(piece, k + 1, std::string::npos);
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
    uint64_t length = carry_.size();
    restLast_ = 0;
    for (char c : carry_) NoteLast(c);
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

  Listing& l_;
  InputFile& in_;
  std::string carry_;      // read past the cut, the start of the next piece
  bool goesOn_ = false;    // the line continues after the piece read last
  bool long_ = false;      // the line being handled is read in pieces
  bool restEnded_ = true;  // the long line ends with a line end
  char restLast_ = 0;      // its last character that is not a control one
  long shown_ = 0;         // the line number last drawn on the console
};

/// A nesting level changed by a control word's number, kept within
/// kMaxIndentLevel (a negative level is reset by the caller).
int16_t Nested(int16_t level, int16_t change) {
  int next = level + change;
  return static_cast<int16_t>(std::min<int>(next, kMaxIndentLevel));
}

void PageCheck(Listing& l) {
  if (l.w && l.rc.settings.ToPrinter) ProgramPageBreak(l.rc, *l.w);
}

/// A text block line, written as it stands: no indentation, no recasing.
void WriteTextBlockLine(Listing& l, std::string& line) {
  RunContext& rc = l.rc;
  if (l.reformat) {
    Out(l, line);
    if (l.lineGoesOn && l.restOfLine) l.restOfLine(false, false);
    return;
  }
  WrapLine(rc, l.page, line);
  WriteLineNumber(l);
  l.w->Emit(rc.LineBuffer);
}

/// The lines after TEXT up to the one whose first word begins with "endt",
/// which is written as a statement; or up to the end of the file.
void TextBlock(Listing& l, LineSource& src) {
  std::string line;
  while (src.Next(line)) {
    size_t s = SkipBlanks(line);
    std::string_view statement(line.data() + s, line.size() - s);
    if (ListingTextEnds(statement)) {
      WriteCodeLine(l, std::string(statement));
      return;
    }
    WriteTextBlockLine(l, line);
    PageCheck(l);
  }
}

void HandleLine(Listing& l, LineSource& src, const std::string& line) {
  RunContext& rc = l.rc;
  const std::string statement = line.substr(SkipBlanks(line));
  const char first = statement.empty() ? '\0' : statement[0];
  if (first == '*') {
    WriteCommentLine(l, statement);
  } else if (first == '@' || first == '?' || rc.ContinuationPending) {
    WriteCodeLine(l, statement);
    rc.ContinuationPending = src.EndsWithContinuation(statement);
  } else {
    if (statement.size() > 2) rc.ContinuationPending = src.EndsWithContinuation(statement);
    const WordEntry* entry = nullptr;
    switch (FindControlWord(rc, statement, &entry)) {
      case kNoteLine: WriteCommentLine(l, statement); break;
      case kControlLine: {
        PageState& page = l.page;
        const long before = rc.IndentLevel;
        rc.IndentLevel = Nested(rc.IndentLevel, entry->IndentBefore);
        WriteCodeLine(l, statement);
        PageCheck(l);
        rc.IndentLevel = Nested(rc.IndentLevel, entry->IndentAfter);
        l.textWidth -= static_cast<long long>(rc.IndentLevel - before) * rc.config.tablength;
        if (rc.IndentLevel < 0) {
          rc.IndentLevel = 0;
          l.textWidth = page.PageWidth - 8;
        }
        page.TextWidth = static_cast<int16_t>(std::clamp<long long>(l.textWidth, kMinTextWidth, INT16_MAX));
        return;
      }
      case kTextLine:
        WriteCodeLine(l, statement);
        PageCheck(l);
        TextBlock(l, src);
        return;
      default: WriteCodeLine(l, statement); break;
    }
  }
  PageCheck(l);
}

// ---- the work file ------------------------------------------------------------

/// The line end of the first line, and where a Ctrl-Z ends the text, of
/// the bytes of a whole program file.
void ShapeOf(std::string_view bytes, bool& crlf, size_t& textEnd) {
  textEnd = std::min(bytes.find(kCtrlZ), bytes.size());
  size_t nl = bytes.substr(0, textEnd).find('\n');
  crlf = nl != std::string_view::npos && nl > 0 && bytes[nl - 1] == '\r';
}

/// What the reformatter must know of the program file's bytes: the line end
/// of its first line, and where a Ctrl-Z ends its text (the bytes from there
/// on are carried over unchanged).
struct SourceShape {
  bool crlf = false;
  bool hasTail = false;
  uint64_t tailOffset = 0;
  uint64_t size = 0;
  std::unique_ptr<InputFile> bytes;
  /// A program below kWholeCap is read once, whole: its bytes are kept here
  /// and `bytes` stays empty.
  std::string whole;
  bool inMemory = false;
  bool readShort = false;
  /// The bytes once they are the text input's own (`whole` is moved there).
  std::string_view view;
};

/// A program of at most this many bytes is read once and kept in memory for
/// its shape, its text and the comparison; a larger one is read in pieces.
constexpr uint64_t kWholeCap = 16u << 20;

/// Reads the already open program file `file` whole when it is small
/// enough; its shape comes from the same bytes.
bool ReadWholeSource(InputFile& file, SourceShape& shape) {
  const struct stat* st = file.Opened();
  if (!st || static_cast<uint64_t>(st->st_size) > kWholeCap) return false;
  file.Rewind();
  shape.whole.reserve(static_cast<size_t>(st->st_size));
  char buf[65536];
  for (size_t n; (n = file.Read(buf, sizeof buf)) > 0;) {
    shape.whole.append(buf, n);
    if (shape.whole.size() > kWholeCap) {
      shape.whole.clear();
      return false;
    }
  }
  size_t textEnd = 0;
  ShapeOf(shape.whole, shape.crlf, textEnd);
  shape.hasTail = textEnd < shape.whole.size();
  shape.tailOffset = textEnd;
  shape.size = shape.whole.size();
  shape.inMemory = true;
  // Fewer bytes than the file held when it was opened: a read that failed
  // (or a file cut meanwhile) is never taken for the whole text.
  shape.readShort = shape.whole.size() != static_cast<uint64_t>(st->st_size);
  return true;
}

bool ExamineSource(const std::string& path, SourceShape& shape) {
  shape.bytes = InputFile::Open(path, InputFile::Mode::Binary);
  if (!shape.bytes) return false;
  shape.size = shape.bytes->Size();
  bool lineEndSeen = false;
  char previous = 0;
  uint64_t offset = 0;
  char buf[65536];
  for (size_t n; (n = shape.bytes->Read(buf, sizeof buf)) > 0; offset += n) {
    const char* z = static_cast<const char*>(std::memchr(buf, kCtrlZ, n));
    size_t text = z ? static_cast<size_t>(z - buf) : n;
    if (!lineEndSeen) {
      if (const char* nl = static_cast<const char*>(std::memchr(buf, '\n', text))) {
        lineEndSeen = true;
        shape.crlf = (nl > buf ? nl[-1] : previous) == '\r';
      }
    }
    if (z) {
      shape.hasTail = true;
      shape.tailOffset = offset + text;
      return true;
    }
    previous = buf[n - 1];
  }
  return true;
}

/// VEXO.$$$: created new, never through an existing link, and locked while
/// it is in use; every write is checked, so that a file that could not be
/// written whole never replaces the program file.  The text written is
/// compared with the program file's bytes as it goes: a file the reformat
/// leaves as it is, is not replaced.
class WorkFile {
 public:
  ~WorkFile() {
    // Only on a path that ends the run or fails the file: the work file is
    // removed, nothing it holds is used.
    if (f_) (void)std::fclose(f_);
  }

  /// Creates the file beside the program file with the program file's
  /// permissions (`like`, when known), and locks it; `lock` receives a
  /// descriptor that holds the lock after the file is closed.  With
  /// `unnamed` set the file is made without a name in the program's
  /// directory `dir`, where the system can (it is named VEXO.$$$ when its
  /// turn comes); `unnamed` says on return which it is.  A stale regular
  /// file of the name is removed first; one that another run holds locked
  /// is busy.  On failure `why` says what went wrong.
  static std::unique_ptr<WorkFile> Create(const std::string& dir, const std::string& path, const struct stat* like,
                                          bool crlf, InputFile* original, const std::string_view* originalBytes,
                                          UniqueFd& lock, bool& unnamed, std::string& why) {
    bool nameFree = true;
    if (!ClearWorkFileName(path, why, &nameFree)) return nullptr;
    // Whatever still stands at the name (a link, a directory) is met the way
    // a named work file meets it.
    if (!nameFree) unnamed = false;
    mode_t permissions = like ? 0600 : 0666;
    UniqueFd fd;
    if (unnamed) {
      fd = UniqueFd(::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, permissions));
      if (fd && !CanNameUnnamedFile(fd.Get())) fd.Reset();
      unnamed = static_cast<bool>(fd);
    }
    if (!unnamed) {
      fd = UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions));
      if (!fd) {
        why = std::strerror(errno);
        return nullptr;
      }
    }
    auto removeNamed = [&] {
      if (!unnamed) ::unlink(path.c_str());
    };
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
      why = "in use by another run";
      removeNamed();
      return nullptr;
    }
    if (like) {
      mode_t mode = like->st_mode & 07777;
      if (like->st_uid != ::geteuid() || like->st_gid != ::getegid()) {
        // Ownership can only be given by a privileged user; without it the
        // set-id bits are not carried over.
        if (::fchown(fd.Get(), like->st_uid, like->st_gid) != 0) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
      }
      if (::fchmod(fd.Get(), mode) != 0) {
        // The work file keeps its private permissions; the text is still whole.
      }
    }
    UniqueFd held(::dup(fd.Get()));
    std::FILE* f = held ? ::fdopen(fd.Get(), "wb") : nullptr;
    if (!f) {
      why = std::strerror(errno);
      removeNamed();
      return nullptr;
    }
    fd.Release();
    lock = std::move(held);
    std::unique_ptr<WorkFile> w(new WorkFile);
    w->f_ = f;
    w->crlf_ = crlf;
    w->original_ = original;
    w->originalBytes_ = originalBytes;
    w->same_ = w->original_ != nullptr || w->originalBytes_ != nullptr;
    w->unnamed_ = unnamed;
    return w;
  }

  /// Text whose "\n" line ends become the file's own line end.
  void Text(std::string_view text) {
    if (!crlf_) {
      Raw(text);
      return;
    }
    size_t from = 0;
    for (size_t k; (k = text.find('\n', from)) != std::string_view::npos; from = k + 1) {
      Raw(text.substr(from, k - from));
      Raw("\r\n");
    }
    Raw(text.substr(from));
  }

  /// Bytes as they are.  They are gathered into blocks: the comparison with
  /// the program's bytes and the write go a block at a time.
  void Raw(std::string_view bytes) {
    if (bytes.size() >= kBlock) {
      // A long piece goes as it is, never copied.
      Drain();
      Put(bytes);
      return;
    }
    held_.append(bytes);
    if (held_.size() >= kBlock) Drain();
  }

  void Fail(int error) {
    if (!error_) error_ = error;
  }

  /// Closes the file; false when any write failed.  A new text that differs
  /// from the program file's is flushed to the disk first (an unnamed one
  /// with its batch, later).
  bool Close() {
    Drain();
    if (same_ && originalBytes_) {
      same_ = compared_ == originalBytes_->size();
    } else if (same_) {
      char extra;
      same_ = original_->ReadAt(compared_, &extra, 1) == 0;
    }
    if (std::fflush(f_) != 0) Fail(errno);
    if (!same_ && !unnamed_ && !SyncFile(::fileno(f_))) Fail(errno);
    if (std::fclose(f_) != 0) Fail(errno);
    f_ = nullptr;
    return error_ == 0;
  }

  int Error() const { return error_; }
  /// After Close: the new text is byte for byte the program file's text.
  bool Unchanged() const { return same_; }

 private:
  WorkFile() = default;

  static constexpr size_t kBlock = 65536;

  void Drain() {
    Put(held_);
    held_.clear();
  }

  void Put(std::string_view bytes) {
    PollBreak();
    if (error_ || bytes.empty()) return;
    if (same_) Compare(bytes);
    if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size()) error_ = errno ? errno : EIO;
  }

  void Compare(std::string_view bytes) {
    if (originalBytes_) {
      std::string_view held = *originalBytes_;
      same_ = compared_ + bytes.size() <= held.size() && held.substr(compared_, bytes.size()) == bytes;
      compared_ += bytes.size();
      return;
    }
    char buf[65536];
    while (same_ && !bytes.empty()) {
      size_t want = std::min(bytes.size(), sizeof buf);
      size_t n = original_->ReadAt(compared_, buf, want);
      compared_ += n;
      same_ = n == want && std::memcmp(buf, bytes.data(), n) == 0;
      bytes.remove_prefix(want);
    }
  }

  std::FILE* f_ = nullptr;
  bool crlf_ = false;
  int error_ = 0;
  std::string held_;                                 // bytes not yet compared and written
  InputFile* original_ = nullptr;                    // the program file's bytes, for the comparison
  const std::string_view* originalBytes_ = nullptr;  // or those bytes in memory
  uint64_t compared_ = 0;                            // how many of them were compared
  bool same_ = false;
  bool unnamed_ = false;
};

/// Carries the bytes from the Ctrl-Z on over unchanged.
void CopyTail(SourceShape& shape, WorkFile& work) {
  if (!shape.hasTail) return;
  if (shape.inMemory) {
    work.Raw(shape.view.substr(static_cast<size_t>(shape.tailOffset)));
    return;
  }
  uint64_t offset = shape.tailOffset;
  char buf[65536];
  while (offset < shape.size) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buf, shape.size - offset));
    size_t n = shape.bytes->ReadAt(offset, buf, want);
    if (n == 0) {
      work.Fail(EIO);
      return;
    }
    work.Raw(std::string_view(buf, n));
    offset += n;
  }
}

/// Ends the work file.  When it could not be written or the program file
/// could not be read to its end, the work file is removed: the program file
/// is then not replaced.
void FinishWorkFile(RunContext& rc, WorkFile& work, SourceShape& shape, InputFile& in) {
  // The text read must have ended where the text of the file ends: at its
  // Ctrl-Z (read) or at its last byte; anything else is a read error.
  uint64_t expected = shape.hasTail ? shape.tailOffset + 1 : shape.size;
  bool readWhole = in.Tell() == expected && !shape.readShort;
  CopyTail(shape, work);
  bool written = work.Close();
  if (readWhole && written && !work.Unchanged()) return;
  RemoveWorkFile(rc);
  if (readWhole && written) return;  // nothing to replace: the file keeps its text and time
  std::string program = rc.file.entry->DiskPath();
  if (!written) {
    ErrorPrintf(rc, "vexo: %s not reformatted: the work file %s could not be written (%s)\n", program.c_str(),
                kWorkFileName, std::strerror(work.Error()));
  } else {
    ErrorPrintf(rc, "vexo: %s not reformatted: it could not be read to its end\n", program.c_str());
  }
  FailAndGoOn(rc);
}

/// Every line of `in` through the engine, to the report or to `l.work`.
void HandleLines(Listing& l, InputFile& in) {
  LineSource src(l, in);
  if (l.reformat) {
    l.restOfLine = [&l, &src](bool recase, bool skipBlanks) {
      src.StreamRest(recase, skipBlanks, [&l](std::string_view text) { Out(l, text); });
    };
  }
  std::string line;
  while (src.Next(line)) HandleLine(l, src, line);
  src.ShowFinalLineNumber();
}

}  // namespace

void ListOrReformat(RunContext& rc, PagedWriter& w) {
  Listing l(rc, &w);
  PageState& page = l.page;
  rc.IndentLevel = 0;
  page.PageNumber = 1;
  page.TextWidth = static_cast<int16_t>(page.PageWidth - 8);
  l.textWidth = page.TextWidth;
  page.WrapIndent = 6;

  std::unique_ptr<InputFile> in;
  SourceShape shape;
  // The reformat reads the program the run has open once, whole, when it
  // is small enough; otherwise it opens it for its text and its bytes.
  if (rc.file.entry && l.reformat && rc.file.input && ReadWholeSource(*rc.file.input, shape)) {
    // The bytes become the text input's own, read as text up to the Ctrl-Z;
    // the comparison and the tail read the same bytes there.
    in = InputFile::FromBytes(std::move(shape.whole), InputFile::Mode::Text);
    shape.view = in->MemoryBytes();
  } else if (rc.file.entry) {
    in = InputFile::Open(rc.file.entry->DiskPath(), InputFile::Mode::Text);
    if (in && l.reformat && !ExamineSource(rc.file.entry->DiskPath(), shape)) in.reset();
  }
  if (!in) {
    w.Printf("\n\n\n\nFile access error: %s\n", rc.file.CurrentName.c_str());
    if (rc.file.entry) {
      ErrorPrintf(rc, "vexo: %s: %s\n", rc.file.entry->DiskPath().c_str(),
                  WhyNotReadable(rc.file.entry->DiskPath()).c_str());
    }
    w.Flush();
    EndRun(kStatusError);
  }

  std::unique_ptr<WorkFile> work;
  if (!l.reformat) {
    PrintFileTitle(rc, w, FileTitle::Program);
  } else {
    std::string path = rc.file.entry->dir + kWorkFileName;
    struct stat like {};
    bool known = false;
    if (shape.inMemory) {
      // The file as it was opened: the stamp the replacement checks, and
      // the permissions the new text takes.
      like = *rc.file.input->Opened();
      known = true;
      rc.sourceStamp = StampOf(like);
    } else {
      known = ::stat(rc.file.entry->DiskPath().c_str(), &like) == 0;
      rc.sourceStamp = in->Stamp();
    }
    std::string why;
    bool unnamed = rc.platform.unnamedWorkFiles;
    work = WorkFile::Create(rc.file.entry->dir, path, known ? &like : nullptr, shape.crlf, shape.bytes.get(),
                            shape.inMemory ? &shape.view : nullptr, rc.workFileLock, unnamed, why);
    if (!work) {
      ErrorPrintf(rc, "vexo: %s%s: %s\n", rc.file.entry->dir.c_str(), kWorkFileName, why.c_str());
      FatalExit(rc, FatalKind::MessageBox, "File creation error: VEXO.$$$\n");
    }
    rc.workFileUnnamed = unnamed;
    if (!unnamed) rc.workFilePath = path;
    if (auto id = StampOfDescriptor(rc.workFileLock.Get())) rc.workFileId = *id;
    // For the rest of the run: the work file never receives titles, footers
    // or form feeds, and later reports break no pages.
    rc.settings.ToPrinter = false;
    l.work = [&work](std::string_view text) { work->Text(text); };
  }

  HandleLines(l, *in);

  CursorPos cursor = rc.console.ReadCursor();
  MoveTo(rc.console, kAtBelowBoxText);
  if (!l.reformat && rc.settings.ToPrinter) {
    while (w.Lines() < page.PageLength) w.Emit("\n");
    w.Printf("\n\nPage %3d\n\f", page.PageNumber);
  }
  if (work) FinishWorkFile(rc, *work, shape, *in);
  in.reset();
  rc.IndentLevel = 0;
  rc.console.SetCursor(cursor.row, cursor.col);
}

void ListProgramLines(RunContext& rc, InputFile& in, const std::function<void(const ListedLine&)>& each) {
  Listing l(rc, nullptr);
  l.reformat = true;
  l.captured = true;
  rc.IndentLevel = 0;
  rc.ContinuationPending = false;
  rc.OpenQuote = 0;
  std::string text;
  bool cut = false;
  auto end = [&] {
    each(ListedLine{l.depth, text, cut});
    text.clear();
    cut = false;
    l.depth = 0;
  };
  l.work = [&](std::string_view piece) {
    for (size_t k; (k = piece.find('\n')) != std::string_view::npos; piece.remove_prefix(k + 1)) {
      std::string_view part = piece.substr(0, k);
      if (text.size() + part.size() > kListedLineRoom) {
        part = part.substr(0, kListedLineRoom - text.size());
        cut = true;
      }
      text.append(part);
      end();
    }
    if (text.size() + piece.size() > kListedLineRoom) {
      piece = piece.substr(0, kListedLineRoom - text.size());
      cut = true;
    }
    text.append(piece);
  };
  LineSource src(l, in);
  l.restOfLine = [&l, &src](bool recase, bool skipBlanks) {
    src.StreamRest(recase, skipBlanks, [&l](std::string_view piece) { Out(l, piece); });
  };
  std::string line;
  while (src.Next(line)) HandleLine(l, src, line);
  if (!text.empty() || l.depth > 0) end();
  rc.IndentLevel = 0;
}

std::string ReformattedText(RunContext& rc, std::string_view bytes) {
  Listing l(rc, nullptr);
  l.reformat = true;
  PageState& page = l.page;
  rc.IndentLevel = 0;
  page.PageNumber = 1;
  page.TextWidth = static_cast<int16_t>(page.PageWidth - 8);
  l.textWidth = page.TextWidth;
  page.WrapIndent = 6;
  bool crlf = false;
  size_t textEnd = 0;
  ShapeOf(bytes, crlf, textEnd);
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 8);
  l.work = [&text, crlf](std::string_view piece) {
    if (!crlf) {
      text.append(piece);
      return;
    }
    for (size_t k; (k = piece.find('\n')) != std::string_view::npos; piece.remove_prefix(k + 1)) {
      text.append(piece.substr(0, k));
      text.append("\r\n");
    }
    text.append(piece);
  };
  auto in = InputFile::FromBytes(std::string(bytes.substr(0, textEnd)), InputFile::Mode::Text);
  HandleLines(l, *in);
  text.append(bytes.substr(textEnd));
  rc.IndentLevel = 0;
  return text;
}

}  // namespace vexo
