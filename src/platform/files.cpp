#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/brk.h"

namespace vexo {

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpperChar(c);
  return r;
}

std::string LowerAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowerChar(c);
  return r;
}

namespace {

bool MatchPart(std::string_view p, std::string_view s) {
  // Iterative match with backtracking on the last '*'.
  size_t pi = 0, si = 0, star = std::string_view::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == '?' || UpperChar(p[pi]) == UpperChar(s[si]))) {
      ++pi;
      ++si;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = si;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  size_t pdot = pattern.rfind('.');
  if (pdot == std::string_view::npos) return MatchPart(pattern, name);
  size_t ndot = name.rfind('.');
  std::string_view base = ndot == std::string_view::npos ? name : name.substr(0, ndot);
  std::string_view ext = ndot == std::string_view::npos ? std::string_view() : name.substr(ndot + 1);
  return MatchPart(pattern.substr(0, pdot), base) && MatchPart(pattern.substr(pdot + 1), ext);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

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

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

void SetReportFile(std::optional<FileStamp> file) { ReportFile() = file; }

void SetBeforeOpenHook(std::function<void(const std::string&)> hook) { BeforeOpenHook() = std::move(hook); }

std::vector<std::string> SearchDirectory(const std::string& dir, std::string_view pattern) {
  std::vector<std::string> names;
  DirHandle d = OpenDirectory(dir);
  if (!d) return names;
  while (dirent* e = ::readdir(d.get())) {
    PollBreak();
    std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    if (!MatchesWildcard(pattern, name)) continue;
    if (!IsRegularFile(dir + name)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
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

void SplitPath(const std::string& path, std::string& dir, std::string& name) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir.clear();
    name = path;
  } else {
    dir = path.substr(0, slash + 1);
    name = path.substr(slash + 1);
  }
}

void SplitName(std::string_view name, std::string& base, std::string& ext) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    base = std::string(name);
    ext.clear();
  } else {
    base = std::string(name.substr(0, dot));
    ext = std::string(name.substr(dot));
  }
}

// ---- InputFile -------------------------------------------------------------

InputFile::InputFile(std::FILE* f, Mode mode, std::string memory)
    : f_(f), mode_(mode), memory_(std::move(memory)) {}

InputFile::~InputFile() {
  if (f_) std::fclose(f_);
}

std::unique_ptr<InputFile> InputFile::Open(const std::string& path, Mode mode) {
  PollBreak();
  if (BeforeOpenHook()) BeforeOpenHook()(path);
  // Opened without waiting (a FIFO put in the file's place must not hang
  // the run), then taken only when it is a regular file.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st {};
  int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      (ReportFile() && ReportFile()->SameFile(StampOf(st)))) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<InputFile>(new InputFile(f, mode, {}));
}

std::unique_ptr<InputFile> InputFile::FromBytes(std::string bytes, Mode mode) {
  std::unique_ptr<InputFile> in(new InputFile(nullptr, mode, std::move(bytes)));
  // fmemopen needs a buffer of at least one byte; an empty file is /dev/null.
  in->f_ = in->memory_.empty() ? std::fopen("/dev/null", "rb")
                               : fmemopen(in->memory_.data(), in->memory_.size(), "rb");
  if (!in->f_) return nullptr;
  return in;
}

int InputFile::GetByte() {
  PollBreak();
  if (ended_) return -1;
  int c = std::fgetc(f_);
  if (c == EOF) return -1;
  if (mode_ == Mode::Text) {
    if (c == 26) {
      ended_ = true;
      return -1;
    }
    if (c == '\r') {
      int next = std::fgetc(f_);
      if (next == '\n') return '\n';
      if (next != EOF) std::ungetc(next, f_);
    }
  }
  return c;
}

bool InputFile::ReadLine(std::string& line, size_t max) {
  line.clear();
  PollBreak();
  if (max == 0) return false;
  if (mode_ == Mode::Binary) {
    // Fast path: the C library's own line read, as the pieces are defined.
    char buf[1024];
    size_t room = std::min(max + 1, sizeof buf);
    if (!std::fgets(buf, static_cast<int>(room), f_)) return false;
    // fgets stops after a line feed; a NUL byte within the piece ends the text.
    line.assign(buf);
    return true;
  }
  bool any = false;
  bool cut = false;
  while (line.size() < max) {
    int c = GetByte();
    if (c < 0) break;
    any = true;
    if (c == 0) cut = true;
    if (!cut) line += static_cast<char>(c);
    if (c == '\n') break;
  }
  return any;
}

size_t InputFile::Read(void* buf, size_t n) {
  PollBreak();
  return std::fread(buf, 1, n, f_);
}

size_t InputFile::ReadAt(uint64_t offset, void* buf, size_t n) {
  if (!Seek(offset)) return 0;
  return Read(buf, n);
}

bool InputFile::Seek(uint64_t offset) {
  PollBreak();
  ended_ = false;
  if (offset <= static_cast<uint64_t>(INT64_MAX) && fseeko(f_, static_cast<off_t>(offset), SEEK_SET) == 0) {
    return true;
  }
  // A position beyond what the stream allows (memory files stop at their
  // end): stand at the end, so that the next read yields nothing.
  fseeko(f_, 0, SEEK_END);
  return false;
}

uint64_t InputFile::Tell() {
  off_t t = ftello(f_);
  return t < 0 ? 0 : static_cast<uint64_t>(t);
}

uint64_t InputFile::Size() {
  if (!memory_.empty() || fileno(f_) < 0) {
    off_t here = ftello(f_);
    fseeko(f_, 0, SEEK_END);
    off_t end = ftello(f_);
    fseeko(f_, here, SEEK_SET);
    return end < 0 ? 0 : static_cast<uint64_t>(end);
  }
  struct stat st {};
  if (::fstat(fileno(f_), &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

std::optional<FileStamp> InputFile::Stamp() const {
  if (!memory_.empty() || !f_) return std::nullopt;
  return StampOfDescriptor(fileno(f_));
}

std::optional<std::tm> InputFile::ModificationTime() {
  int fd = fileno(f_);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
  std::tm tm {};
  time_t t = st.st_mtime;
  if (!localtime_r(&t, &tm)) return std::nullopt;
  return tm;
}

}  // namespace vexo
