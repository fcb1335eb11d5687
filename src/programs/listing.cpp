// The listing and the reformatter of program files.  The engine
// (source/reformat.h) follows the nesting and recases the words; the L run
// writes its lines to the report, numbered, wrapped and paged; the R run
// writes the new text to the work file VEXO.$$$ beside the program file,
// which ReplaceWithReformatted then puts in its place.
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
#include "report/paged_writer.h"
#include "run/run_context.h"
#include "run/status.h"
#include "source/lines.h"

namespace vexo {

DialectWords ReformatWords(const Configuration& cfg) {
  DialectWords w;
  w.controlWords = &cfg.ControlWordList;
  w.keywords = &cfg.KeywordArray;
  w.keywordIndex = &cfg.keywordIndex;
  w.keywordCase = cfg.KeywordCase;
  w.variableCase = cfg.VariableCase;
  w.tablength = cfg.tablength;
  return w;
}

namespace {

constexpr const char* kWorkFileName = "VEXO.$$$";
constexpr char kCtrlZ = 26;

/// What the run around the engine follows of one program: the page width
/// the nesting leaves (the listing wraps to it, and later reports of the
/// run start from it), the page breaks of the listing, the R run's line
/// count on the console; and the listing's lines themselves.
class ProgramRun : public ProgramLineSink {
 public:
  /// `w` is the report's writer (none for a run that writes no report);
  /// `page` the page state the nesting's width goes to.
  ProgramRun(RunContext& rc, PagedWriter* w, PageState& page, bool reformat)
      : rc_(rc), w_(w), page_(page), reformat_(reformat), textWidth_(page.TextWidth) {}

  void Statement(std::string& statement, bool empty, int16_t level, long lineNumber) override {
    WrapLine(rc_, page_, statement, level);
    PagedWriter& w = *w_;
    const std::string_view text = empty ? std::string_view("\n") : std::string_view(rc_.LineBuffer);
    // The number, the indentation and the text in one write when the
    // indentation is of a usual size.
    const size_t levels = level > 0 ? static_cast<size_t>(level) : 0;
    const size_t step = 1 + static_cast<size_t>(std::max<int>(rc_.config.tablength - 1, 0));
    if (levels <= 4096 / step) {
      std::string& whole = numberText_;
      whole.clear();
      AppendDecimal(whole, lineNumber, 4);
      whole += "  ";
      const size_t marks = whole.size();
      for (size_t k = 0; k < levels; ++k) {
        whole += rc_.config.vertical_line;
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
    WriteLineNumber(lineNumber);
    WriteMarks(levels);
    w.Emit(text);
  }

  void TextBlockLine(std::string& line, int16_t level, long lineNumber) override {
    WrapLine(rc_, page_, line, level);
    WriteLineNumber(lineNumber);
    w_->Emit(rc_.LineBuffer);
  }

  void LineRead(long lineNumber) override {
    // The clock is asked every 32 lines: the figure is redrawn a few times a
    // second at most anyway.
    if (reformat_ && (!rc_.platform.clockMs || (lineNumber & 31) == 0) && ProgressDue(rc_)) ShowLineNumber(lineNumber);
  }

  void LinesDone(long lastLineNumber) override {
    // The final figure, when the last one drawn was an earlier one.
    if (reformat_ && shown_ != lastLineNumber) ShowLineNumber(lastLineNumber);
  }

  void LineDone() override {
    if (w_ && rc_.settings.ToPrinter) ProgramPageBreak(rc_, *w_);
  }

  void Nesting(long change, bool reset) override {
    PageState& page = page_;
    if (reset) {
      textWidth_ = page.PageWidth - 8;
    } else {
      textWidth_ -= static_cast<long long>(change) * rc_.config.tablength;
    }
    page.TextWidth = static_cast<int16_t>(std::clamp<long long>(textWidth_, kMinTextWidth, INT16_MAX));
  }

 private:
  /// The listing's "%4ld  " before each line.
  void WriteLineNumber(long lineNumber) {
    std::string& text = numberText_;
    text.clear();
    AppendDecimal(text, lineNumber, 4);
    text += "  ";
    w_->Emit(text);
  }

  /// The listing's nesting marks of a deep line: the vertical line and
  /// tablength - 1 spaces a level, written in pieces of bounded size, so
  /// that a deep level with a long tab length makes a long indentation,
  /// never a large allocation.
  void WriteMarks(size_t levels) {
    std::string step(1, rc_.config.vertical_line);
    if (rc_.config.tablength > 1) step.append(static_cast<size_t>(rc_.config.tablength - 1), ' ');
    const size_t perChunk = std::max<size_t>(1, 4096 / step.size());
    std::string chunk;
    for (size_t k = 0; k < perChunk; ++k) chunk += step;
    for (size_t left = levels; left > 0;) {
      size_t k = std::min(left, perChunk);
      w_->EmitRaw(w_->OwnText(std::string_view(chunk.data(), k * step.size())));
      left -= k;
    }
  }

  void ShowLineNumber(long lineNumber) {
    ConsolePrintf(rc_, "%5ld\b\b\b\b\b", lineNumber);
    shown_ = lineNumber;
  }

  RunContext& rc_;
  PagedWriter* w_;
  PageState& page_;
  bool reformat_;
  /// The text width the nesting asks for; the page's TextWidth follows it
  /// but never drops below kMinTextWidth.
  long long textWidth_;
  std::string numberText_;
  long shown_ = 0;  // the line number last drawn on the console
};

// ---- the work file ------------------------------------------------------------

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
  // The size the file had, and a byte more: a file that grew meanwhile is
  // read on to its end.
  const size_t size = static_cast<size_t>(st->st_size);
  shape.whole.resize(size + 1);
  shape.whole.resize(file.Read(shape.whole.data(), size + 1));
  if (shape.whole.size() > size) {
    char buf[65536];
    for (size_t n; (n = file.Read(buf, sizeof buf)) > 0;) {
      shape.whole.append(buf, n);
      if (shape.whole.size() > kWholeCap) {
        shape.whole.clear();
        return false;
      }
    }
  }
  const ProgramShape text = ShapeOfProgram(shape.whole);
  shape.crlf = text.crlf;
  shape.hasTail = text.textEnd < shape.whole.size();
  shape.tailOffset = text.textEnd;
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
  /// Creates the file beside the program file with the program file's
  /// permissions (`like`, when known), and locks it; `lock` receives its
  /// descriptor, which the text is written through and which holds the lock
  /// until the replacement is over.  With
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
      // Whether an unnamed file can be named does not change during the
      // run once it could be.
      static bool canName = false;
      fd = UniqueFd(::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, permissions));
      if (fd && !canName) canName = CanNameUnnamedFile(fd.Get());
      if (fd && !canName) fd.Reset();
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
      static const uid_t user = ::geteuid();
      static const gid_t group = ::getegid();
      if (like->st_uid != user || like->st_gid != group) {
        // Ownership can only be given by a privileged user; without it the
        // set-id bits are not carried over.
        if (::fchown(fd.Get(), like->st_uid, like->st_gid) != 0) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
      }
      if (::fchmod(fd.Get(), mode) != 0) {
        // The work file keeps its private permissions; the text is still whole.
      }
    }
    std::unique_ptr<WorkFile> w(new WorkFile);
    w->fd_ = fd.Get();
    lock = std::move(fd);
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

  /// A whole text at once, never copied.
  void Whole(std::string_view bytes) {
    Drain();
    Put(bytes);
  }

  /// Ends the writing; false when any write failed.  A new text that
  /// differs from the program file's is flushed to the disk first (an
  /// unnamed one with its batch, later).
  bool Close() {
    Drain();
    if (same_ && originalBytes_) {
      same_ = compared_ == originalBytes_->size();
    } else if (same_) {
      char extra;
      same_ = original_->ReadAt(compared_, &extra, 1) == 0;
    }
    if (!same_ && !unnamed_ && !error_ && !SyncFile(fd_)) Fail(errno);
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
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) {
        PollBreak();
        continue;
      }
      if (n <= 0) {
        error_ = n < 0 ? errno : EIO;
        return;
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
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

  int fd_ = -1;  // the work file, held open (and locked) by the session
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
/// is then not replaced.  `in` is the text input a program read in pieces
/// was read through (null for one read whole).
void FinishWorkFile(RunContext& rc, ReformatSession& session, WorkFile& work, SourceShape& shape, InputFile* in) {
  // The text read must have ended where the text of the file ends: at its
  // Ctrl-Z (read) or at its last byte; anything else is a read error.
  uint64_t expected = shape.hasTail ? shape.tailOffset + 1 : shape.size;
  bool readWhole = (!in || in->Tell() == expected) && !shape.readShort;
  if (in) CopyTail(shape, work);
  bool written = work.Close();
  if (readWhole && written && !work.Unchanged()) return;
  session.RemoveWorkFile();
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

/// The R run's text of a program read in pieces, into the work file; the
/// rest goes to the run.
class WorkFileText : public ProgramRun {
 public:
  WorkFileText(RunContext& rc, PageState& page, WorkFile& work, int tablength)
      : ProgramRun(rc, nullptr, page, true), work_(work) {
    step_.assign(1, ' ');
    if (tablength > 1) step_.append(static_cast<size_t>(tablength - 1), ' ');
  }
  void Indent(int16_t levels) override {
    for (int16_t k = 0; k < levels; ++k) work_.Raw(step_);
  }
  void Text(std::string_view text) override { work_.Text(text); }

 private:
  WorkFile& work_;
  std::string step_;
};

/// The work file of the current program, made for the session (the run
/// ends when it cannot be made).  `original` is the program's bytes when
/// they are held in memory; `in` its text input otherwise.
std::unique_ptr<WorkFile> StartWorkFile(RunContext& rc, ReformatSession& session, SourceShape& shape,
                                        const std::string_view* original, InputFile* in) {
  std::string path = rc.file.entry->dir + kWorkFileName;
  struct stat like {};
  bool known = false;
  if (original) {
    // The file as it was opened: the stamp the replacement checks, and
    // the permissions the new text takes.
    like = *rc.file.input->Opened();
    known = true;
    session.sourceStamp = StampOf(like);
  } else {
    known = ::stat(rc.file.entry->DiskPath().c_str(), &like) == 0;
    session.sourceStamp = in->Stamp();
  }
  std::string why;
  bool unnamed = rc.platform.unnamedWorkFiles;
  auto work = WorkFile::Create(rc.file.entry->dir, path, known ? &like : nullptr, shape.crlf, shape.bytes.get(),
                               original, session.workFileLock, unnamed, why);
  if (!work) {
    ErrorPrintf(rc, "vexo: %s%s: %s\n", rc.file.entry->dir.c_str(), kWorkFileName, why.c_str());
    FatalExit(rc, FatalKind::MessageBox, "File creation error: VEXO.$$$\n");
  }
  session.workFileUnnamed = unnamed;
  if (!unnamed) session.workFilePath = path;
  if (auto id = StampOfDescriptor(session.workFileLock.Get())) session.workFileId = *id;
  return work;
}

}  // namespace

void ListOrReformat(RunContext& rc, PagedWriter& w, ReformatSession& session) {
  const bool reformat = rc.settings.mode == RunMode::Reformat;
  PageState& page = w.page;
  page.PageNumber = 1;
  page.TextWidth = static_cast<int16_t>(page.PageWidth - 8);
  page.WrapIndent = 6;

  std::unique_ptr<InputFile> in;
  SourceShape shape;
  // The reformat reads the program the run has open once, whole, when it
  // is small enough; otherwise it opens it for its text and its bytes.
  if (rc.file.entry && reformat && rc.file.input && ReadWholeSource(*rc.file.input, shape)) {
    // The shape, the new text and the comparison all come from these bytes.
  } else if (rc.file.entry) {
    in = InputFile::Open(rc.file.entry->DiskPath(), InputFile::Mode::Text);
    if (in && reformat && !ExamineSource(rc.file.entry->DiskPath(), shape)) in.reset();
  }
  if (!in && !shape.inMemory) {
    w.Printf("\n\n\n\nFile access error: %s\n", rc.file.CurrentName.c_str());
    if (rc.file.entry) {
      ErrorPrintf(rc, "vexo: %s: %s\n", rc.file.entry->DiskPath().c_str(),
                  WhyNotReadable(rc.file.entry->DiskPath()).c_str());
    }
    w.Flush();
    EndRun(kStatusError);
  }

  const DialectWords words = ReformatWords(rc.config);
  // The work file compares the new text with these bytes up to its end.
  const std::string_view original(shape.whole);
  std::unique_ptr<WorkFile> work;
  if (!reformat) {
    PrintFileTitle(rc, w, FileTitle::Program);
    ProgramRun listing(rc, &w, page, false);
    RunProgramLines(*in, LineReading::Listing, words, session.carry, listing);
  } else {
    work = StartWorkFile(rc, session, shape, shape.inMemory ? &original : nullptr, in.get());
    // For the rest of the run: the work file never receives titles, footers
    // or form feeds, and later reports break no pages.
    rc.settings.ToPrinter = false;
    if (shape.inMemory) {
      ProgramRun progress(rc, nullptr, page, true);
      work->Whole(ReformatProgram(original, words, session.carry, progress));
    } else {
      WorkFileText text(rc, page, *work, words.tablength);
      RunProgramLines(*in, LineReading::Reformat, words, session.carry, text);
    }
  }

  CursorPos cursor = rc.console.ReadCursor();
  MoveTo(rc.console, kAtBelowBoxText);
  if (!reformat && rc.settings.ToPrinter) {
    while (w.Lines() < page.PageLength) w.Emit("\n");
    w.Printf("\n\nPage %3d\n\f", page.PageNumber);
  }
  if (work) FinishWorkFile(rc, session, *work, shape, in.get());
  in.reset();
  rc.console.SetCursor(cursor.row, cursor.col);
}

std::string ReformatInRun(RunContext& rc, ReformatSession& session, std::string_view bytes) {
  // The preview writes no listing: the nesting's width goes to a page of
  // its own.
  PageState page;
  page.PageNumber = 1;
  page.TextWidth = static_cast<int16_t>(page.PageWidth - 8);
  page.WrapIndent = 6;
  ProgramRun progress(rc, nullptr, page, true);
  return ReformatProgram(bytes, ReformatWords(rc.config), session.carry, progress);
}

void ListProgramLines(RunContext& rc, InputFile& in, const std::function<void(const ListedLine&)>& each) {
  ListProgramLines(in, ReformatWords(rc.config), each);
}

}  // namespace vexo
