#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/brk.h"

namespace vexo {

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileStamp StampOf(const struct stat& st) {
  FileStamp s;
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
  s.size = static_cast<uint64_t>(st.st_size);
  s.mtimeSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  s.mtimeNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
  s.regular = S_ISREG(st.st_mode);
  return s;
}

namespace {

std::optional<FileStamp>& ReportFile() {
  static std::optional<FileStamp> file;
  return file;
}

std::function<void(const std::string&)>& BeforeOpenHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

/// Closes a directory handle on every path out of a scan.
struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

DirHandle OpenDirectory(const std::string& dir) { return DirHandle(::opendir(dir.empty() ? "." : dir.c_str())); }

}  // namespace

std::optional<FileStamp> StampOfPath(const std::string& path, bool followLinks) {
  struct stat st {};
  int r = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (r != 0) return std::nullopt;
  return StampOf(st);
}

std::optional<FileStamp> StampOfDescriptor(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
  return StampOf(st);
}

bool RemoveIfSameFile(const std::string& path, const FileStamp& id) {
  auto now = StampOfPath(path, false);
  if (!now || !now->SameFile(id)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool EmptyIfSameFile(const std::string& path, const FileStamp& id) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return false;
  auto now = StampOfDescriptor(fd.Get());
  if (!now || !now->SameFile(id) || !now->regular) return false;
  return ::ftruncate(fd.Get(), 0) == 0;
}

bool SyncFile(int fd) { return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS; }

bool SyncFileSystem(int fd) { return ::syncfs(fd) == 0; }

namespace {

std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

bool CanNameUnnamedFile(int fd) {
  // The file is named through /proc, which any user may do; without /proc
  // a caller makes its files with a name from the start.
  return ::access(ProcPathOf(fd).c_str(), F_OK) == 0;
}

int NameUnnamedFile(int fd, const std::string& path) {
  return ::linkat(AT_FDCWD, ProcPathOf(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
}

std::string WhyNotReadable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  if (ReportFile() && ReportFile()->SameFile(StampOf(st))) return "it is the report file";
  return "it cannot be read";
}

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

void SetReportFile(std::optional<FileStamp> file) { ReportFile() = file; }

void SetBeforeOpenHook(std::function<void(const std::string&)> hook) { BeforeOpenHook() = std::move(hook); }

namespace {

/// The names of `dir` that are not hidden and that `keep` takes, in byte
/// order.
/// `keep` is given each name and the type the directory gives it
/// (DT_UNKNOWN when the file system tells none).
template <class Keep>
std::vector<std::string> VisibleNames(const std::string& dir, Keep&& keep) {
  std::vector<std::string> names;
  DirHandle d = OpenDirectory(dir);
  if (!d) return names;
  while (dirent* e = ::readdir(d.get())) {
    PollBreak();
    std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    if (keep(name, e->d_type)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::vector<std::string> SearchDirectory(const std::string& dir, std::string_view pattern,
                                         std::vector<std::string>* links) {
  // A regular file as the directory tells it needs no look of its own; a
  // link or a name of no told type is looked at (a link to a regular file
  // is one).
  return VisibleNames(dir, [&](const std::string& name, unsigned char type) {
    if (!MatchesWildcard(pattern, name)) return false;
    if (type == DT_REG) return true;
    if ((type == DT_UNKNOWN || type == DT_LNK) && IsRegularFile(dir + name)) {
      if (links) links->push_back(name);
      return true;
    }
    return false;
  });
}

std::vector<std::string> ListSubdirectories(const std::string& dir) {
  return VisibleNames(dir, [&](const std::string& name, unsigned char type) {
    if (type != DT_UNKNOWN) return type == DT_DIR;
    struct stat st {};
    return ::lstat((dir + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  });
}

std::string WhyNotListable(const std::string& dir) {
  // Reading the names takes read permission, looking at the files they
  // name search permission.
  if (::access(dir.empty() ? "." : dir.c_str(), R_OK | X_OK) != 0) return std::strerror(errno);
  return {};
}

std::optional<std::string> FindNameIgnoringCase(const std::string& dir, const std::string& name) {
  if (name.empty()) return std::nullopt;
  struct stat st {};
  if (::stat((dir + name).c_str(), &st) == 0) return name;
  DirHandle d = OpenDirectory(dir);
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  std::string want = UpperAscii(name);
  std::vector<std::string> candidates;
  while (dirent* e = ::readdir(d.get())) {
    if (UpperAscii(e->d_name) == want) candidates.emplace_back(e->d_name);
  }
  if (!candidates.empty()) {
    std::sort(candidates.begin(), candidates.end());
    found = candidates.front();
  }
  return found;
}

// ---- InputFile -------------------------------------------------------------

namespace {

/// The length of the run of bytes at `from` (at most `room`) that text mode
/// reads as they are and a line keeps: up to a line feed, a CR, a Ctrl-Z or
/// a NUL.
size_t PlainTextRun(const char* from, size_t room) {
  size_t n = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time while sixteen are at hand.
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i eof = _mm_set1_epi8('\x1a');
  const __m128i nul = _mm_setzero_si128();
  for (; n + 16 <= room; n += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                               _mm_or_si128(_mm_cmpeq_epi8(v, eof), _mm_cmpeq_epi8(v, nul)));
    int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return n + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  while (n < room && from[n] != '\n' && from[n] != '\r' && from[n] != '\x1a' && from[n] != '\0') ++n;
  return n;
}

/// The place of the first line feed or NUL among the `room` bytes at
/// `from`; `room` when there is neither.
size_t LineFeedOrNul(const char* from, size_t room) {
  size_t n = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128();
  for (; n + 16 <= room; n += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n));
    int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, nul)));
    if (mask != 0) return n + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  while (n < room && from[n] != '\n' && from[n] != '\0') ++n;
  return n;
}

}  // namespace

InputFile::InputFile(int fd, Mode mode, std::string memory)
    : fd_(fd), mode_(mode), memory_(std::move(memory)), data_(memory_.data()) {
  if (fd_ < 0) {
    len_ = memory_.size();
  } else {
    block_.reset(new char[kBlock]);
    data_ = block_.get();
  }
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<InputFile> InputFile::Open(const std::string& path, Mode mode) {
  PollBreak();
  if (BeforeOpenHook()) BeforeOpenHook()(path);
  // Opened without waiting (a FIFO put in the file's place must not hang
  // the run), then taken only when it is a regular file.  The flag stays:
  // reads of a regular file wait for the disk whatever it says.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (ReportFile() && ReportFile()->SameFile(StampOf(st)))) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<InputFile> in(new InputFile(fd, mode, {}));
  in->openedTime_ = st.st_mtime;
  in->opened_ = st;
  return in;
}

std::unique_ptr<InputFile> InputFile::FromBytes(std::string bytes, Mode mode) {
  return std::unique_ptr<InputFile>(new InputFile(-1, mode, std::move(bytes)));
}

size_t InputFile::ReadFromFile(char* to, size_t n) {
  // A regular file gives less than was asked only at its end: the reads
  // after that one ask the system no more (until a seek).  (One read
  // gives at most about 2 GB whatever the file holds.)
  constexpr size_t kMostOneRead = size_t{1} << 30;
  if (atFileEnd_) return 0;
  for (;;) {
    ssize_t got = ::read(fd_, to, n);
    if (got < 0 && errno == EINTR) {
      PollBreak();
      continue;
    }
    // A read error ends the file here; the readers check that they got
    // what they expected.
    if (got < 0 || (static_cast<size_t>(got) < n && n <= kMostOneRead)) atFileEnd_ = true;
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
}

bool InputFile::Refill() {
  if (fd_ < 0) return false;
  PollBreak();
  start_ += len_;
  pos_ = 0;
  len_ = ReadFromFile(block_.get(), kBlock);
  return len_ > 0;
}

int InputFile::TextByte(int c) {
  if (c == 26) {
    ended_ = true;
    return -1;
  }
  // CR: a CR LF pair reads as LF.
  if (pos_ == len_ && !Refill()) return c;
  if (data_[pos_] == '\n') {
    ++pos_;
    return '\n';
  }
  return c;
}

bool InputFile::ReadLine(std::string& line, size_t max) {
  line.clear();
  PollBreak();
  if (max == 0) return false;
  return mode_ == Mode::Binary ? ReadBinaryLine(line, max) : ReadTextLine(line, max);
}

bool InputFile::ReadBinaryLine(std::string& line, size_t max) {
  // The C library's line read into a buffer of at most 1,024 bytes: up to
  // 1,023 characters, through the line feed; the text ends at a NUL.
  const size_t cap = std::min<size_t>(max, 1023);
  size_t taken = 0;
  bool any = false;
  bool cut = false;
  while (taken < cap) {
    if (pos_ == len_ && !Refill()) break;
    size_t room = std::min(cap - taken, len_ - pos_);
    const char* from = data_ + pos_;
    size_t n = room;  // the bytes used up
    bool ended = false;
    auto upToLineFeed = [&](size_t at) {
      if (const void* lf = std::memchr(from + at, '\n', room - at)) {
        n = static_cast<size_t>(static_cast<const char*>(lf) - from) + 1;
        ended = true;
      }
    };
    if (cut) {
      upToLineFeed(0);
    } else {
      // The line feed and a NUL looked for together; past a NUL, which
      // ends the text, only the line feed.
      size_t k = LineFeedOrNul(from, room);
      if (k == room) {
        line.append(from, room);
      } else if (from[k] == '\n') {
        line.append(from, k + 1);
        n = k + 1;
        ended = true;
      } else {
        line.append(from, k);
        cut = true;
        upToLineFeed(k);
      }
    }
    pos_ += n;
    taken += n;
    any = true;
    if (ended) break;
  }
  return any;
}

bool InputFile::ReadTextLine(std::string& line, size_t max) {
  bool any = false;
  bool cut = false;
  while (line.size() < max) {
    if (!ended_ && pos_ < len_ && !cut) {
      // Plain characters straight from the block, up to one that needs a
      // closer look (line feed, CR, Ctrl-Z, NUL) or the piece's end.
      const char* from = data_ + pos_;
      const size_t avail = len_ - pos_;
      size_t room = std::min(max - line.size(), avail);
      size_t n = PlainTextRun(from, room);
      // The usual line ends, LF and CR LF within the block, are taken here
      // as GetByte would give them.
      if (n < room && from[n] == '\n') {
        line.append(from, n + 1);
        pos_ += n + 1;
        return true;
      }
      if (n < room && n + 1 < avail && from[n] == '\r' && from[n + 1] == '\n') {
        line.append(from, n);
        line += '\n';
        pos_ += n + 2;
        return true;
      }
      if (n > 0) {
        line.append(from, n);
        pos_ += n;
        any = true;
        continue;
      }
    }
    int c = GetByte();
    if (c < 0) break;
    any = true;
    if (c == 0) cut = true;
    if (!cut) line += static_cast<char>(c);
    if (c == '\n') break;
  }
  return any;
}

bool InputFile::AppendLine(std::string& out, size_t max) {
  PollBreak();
  while (out.size() < max) {
    if (!ended_ && pos_ < len_) {
      // Plain bytes straight from the block, up to a line feed or one that
      // text mode reads differently (a NUL, kept, is taken byte by byte).
      const char* from = data_ + pos_;
      size_t room = std::min(max - out.size(), len_ - pos_);
      size_t n = 0;
      if (mode_ == Mode::Binary) {
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', room));
        n = lf ? static_cast<size_t>(lf - from) : room;
      } else {
        n = PlainTextRun(from, room);
      }
      if (n > 0) {
        out.append(from, n);
        pos_ += n;
        continue;
      }
    }
    int c = GetByte();
    if (c < 0) return false;
    out += static_cast<char>(c);
    if (c == '\n') return true;
  }
  return false;
}

size_t InputFile::Read(void* buf, size_t n) {
  PollBreak();
  char* to = static_cast<char*>(buf);
  size_t done = 0;
  while (done < n) {
    if (pos_ == len_ && fd_ >= 0 && n - done >= kBlock) {
      // A request of a block or more, with nothing held: read straight into
      // the caller's buffer (the next read starts after it).
      start_ += len_;
      pos_ = 0;
      len_ = 0;
      size_t got = ReadFromFile(to + done, n - done);
      if (got == 0) break;
      start_ += got;
      done += got;
      continue;
    }
    if (pos_ == len_ && !Refill()) break;
    size_t k = std::min(n - done, len_ - pos_);
    std::memcpy(to + done, data_ + pos_, k);
    pos_ += k;
    done += k;
  }
  return done;
}

size_t InputFile::ReadAt(uint64_t offset, void* buf, size_t n) {
  if (!Seek(offset)) return 0;
  return Read(buf, n);
}

bool InputFile::Seek(uint64_t offset) {
  PollBreak();
  ended_ = false;
  if (fd_ < 0) {
    // A file in memory stops at its end.
    if (offset > memory_.size()) {
      pos_ = len_;
      return false;
    }
    pos_ = static_cast<size_t>(offset);
    return true;
  }
  if (offset >= start_ && offset <= start_ + len_) {
    pos_ = static_cast<size_t>(offset - start_);
    return true;
  }
  if (offset > static_cast<uint64_t>(INT64_MAX) || ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    return false;
  }
  atFileEnd_ = false;
  start_ = offset;
  pos_ = 0;
  len_ = 0;
  return true;
}

uint64_t InputFile::Size() {
  if (fd_ < 0) return memory_.size();
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

std::optional<FileStamp> InputFile::Stamp() const {
  if (fd_ < 0) return std::nullopt;
  return StampOfDescriptor(fd_);
}

std::optional<std::tm> InputFile::ModificationTime() {
  if (fd_ < 0) return std::nullopt;
  std::tm tm{};
  time_t t = openedTime_;
  if (!localtime_r(&t, &tm)) return std::nullopt;
  return tm;
}

}  // namespace vexo
