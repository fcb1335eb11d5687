// The file system as the reports see it: the directory search with DOS
// wildcards, files opened for reading in binary or DOS text mode, and
// modification times.
#pragma once
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "platform/ascii.h"
#include "platform/brk.h"
#include "platform/dos_names.h"

namespace vexo {

/// Regular files (and links to them) of `dir` whose names match `pattern`,
/// hidden names left out, in byte order of their names.  `links` learns
/// those that the directory does not type as regular files (links, and
/// names of no told type).
std::vector<std::string> SearchDirectory(const std::string& dir, std::string_view pattern,
                                         std::vector<std::string>* links = nullptr);

bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);

/// The subdirectories of `dir` (not through links, hidden names left out),
/// in byte order of their names.
std::vector<std::string> ListSubdirectories(const std::string& dir);

/// Why the names in the directory `dir` cannot be listed and looked at, as
/// the system says it ("Permission denied"); empty when they can.
std::string WhyNotListable(const std::string& dir);

/// What stat says of a file: which file it is (device and inode) and its
/// state (size, modification time to the nanosecond).
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t mtimeSeconds = 0;
  int64_t mtimeNanoseconds = 0;
  bool regular = false;
  /// The same file, whatever its state.
  bool SameFile(const FileStamp& o) const { return device == o.device && inode == o.inode; }
  /// The same file in the same state.
  bool operator==(const FileStamp& o) const = default;
};

/// The stamp of the file a path names (following links, or of the link
/// itself); nothing when there is no such file.
std::optional<FileStamp> StampOfPath(const std::string& path, bool followLinks = true);
/// The stamp of a file as stat saw it.
FileStamp StampOf(const struct stat& st);
/// The stamp of an open file descriptor.
std::optional<FileStamp> StampOfDescriptor(int fd);

/// Removes `path` only when it still names the file `id` (not following a
/// link): a file another program put under the name is left alone.
bool RemoveIfSameFile(const std::string& path, const FileStamp& id);
/// Empties the regular file `path` names (following links) only when it is
/// the file `id`.
bool EmptyIfSameFile(const std::string& path, const FileStamp& id);

/// Why `path` cannot be opened for reading, as the system says it ("No such
/// file or directory", "Permission denied", "Is a directory"...).
std::string WhyNotReadable(const std::string& path);

/// An owned file descriptor, closed on every path.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.Release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) Reset(o.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

/// Makes what was written to the open file `fd` durable; true also where the
/// file cannot be flushed at all (a read-only or special file system).
bool SyncFile(int fd);
/// Makes everything written to the file system that holds `fd` durable at
/// once (one journal commit for many files).
bool SyncFileSystem(int fd);
/// Whether the unnamed file `fd` (opened with O_TMPFILE) can later be given
/// a name with NameUnnamedFile.
bool CanNameUnnamedFile(int fd);
/// Gives the unnamed file `fd` the name `path`, which must not exist (a
/// link at the name is not followed); 0 or -1 with errno set.
int NameUnnamedFile(int fd, const std::string& path);

/// The file the run writes its report into: InputFile::Open never opens it,
/// whatever name it is given by (nothing lifts the rule).
void SetReportFile(std::optional<FileStamp> file);

/// A test seam: called with the path just before every InputFile::Open
/// opens it (a test swaps the file there).  Empty in a real run.
void SetBeforeOpenHook(std::function<void(const std::string&)> hook);

/// The longest piece of a line that one read of a text file delivers (the
/// reports' line buffer): a longer line is read as several pieces.
constexpr size_t kLinePiece = 254;

/// A file open for reading.  Binary mode reads bytes as they are; text mode
/// follows DOS text files: CR LF reads as LF, a lone LF ends a line and a
/// Ctrl-Z byte ends the text.  The file is read in large blocks; reads poll
/// for a break.
class InputFile {
 public:
  enum class Mode { Binary, Text };
  /// Opens a file; null when it cannot be opened or is not a regular file.
  static std::unique_ptr<InputFile> Open(const std::string& path, Mode mode = Mode::Binary);
  /// A file whose contents are the given bytes (tests and fuzzing).
  static std::unique_ptr<InputFile> FromBytes(std::string bytes, Mode mode = Mode::Binary);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  /// Reads the next line piece, ending after its line feed, as the C
  /// library's line read into a buffer of min(max + 1, 1024) bytes does in
  /// binary mode; in text mode the piece holds at most `max` characters.
  /// The piece is cut at a NUL byte it holds (in text mode the rest of the
  /// line up to its line feed is then passed over).  False at the end of the
  /// file.
  bool ReadLine(std::string& line, size_t max = kLinePiece);
  /// Appends to `out` the bytes GetByte would give, through the next line
  /// feed, while `out` is shorter than `max`; every byte is kept, NUL
  /// included.  True when it stopped after a line feed.
  bool AppendLine(std::string& out, size_t max);
  /// The next byte, or -1 at the end (or at Ctrl-Z in text mode).
  int GetByte() {
    PollBreak();
    if (ended_) return -1;
    if (pos_ == len_ && !Refill()) return -1;
    int c = static_cast<unsigned char>(data_[pos_++]);
    if (mode_ == Mode::Text && (c == 26 || c == '\r')) return TextByte(c);
    return c;
  }
  /// Reads up to `n` bytes as they are; returns how many were read.
  size_t Read(void* buf, size_t n);
  /// Reads `n` bytes at `offset`; bytes beyond the end are not read and the
  /// count of those read is returned.
  size_t ReadAt(uint64_t offset, void* buf, size_t n);
  /// Stands at `offset`.  A file in memory cannot go past its end: it then
  /// stands at the end and the answer is false.
  bool Seek(uint64_t offset);
  void Rewind() { Seek(0); }
  uint64_t Tell() const { return start_ + pos_; }
  /// The length of the file in bytes.
  uint64_t Size();
  /// The local modification time, when known.
  std::optional<std::tm> ModificationTime();
  Mode GetMode() const { return mode_; }
  /// The stamp of the open file (nothing for a file in memory).
  std::optional<FileStamp> Stamp() const;
  /// What the system said of the file when it was opened (its permissions,
  /// owner, size, stamp); null for a file in memory.
  const struct stat* Opened() const { return fd_ < 0 ? nullptr : &opened_; }
  /// The bytes of a file in memory (empty for a file on disk).
  std::string_view MemoryBytes() const { return memory_; }

 private:
  InputFile(int fd, Mode mode, std::string memory);
  /// Reads the next block; false at the end of the file.
  bool Refill();
  /// One read of up to `n` bytes from the file (a signal does not cut it
  /// short); 0 at its end or on an error.
  size_t ReadFromFile(char* to, size_t n);
  /// ReadLine in each mode (`line` empty, `max` at least 1).
  bool ReadBinaryLine(std::string& line, size_t max);
  bool ReadTextLine(std::string& line, size_t max);
  /// The text-mode meaning of a CR or Ctrl-Z just read.
  int TextByte(int c);

  static constexpr size_t kBlock = 65536;
  int fd_;  // -1 for a file in memory
  Mode mode_;
  /// The modification time seen when the file was opened (the reports show
  /// that one: no second look at the file for its title).
  time_t openedTime_ = 0;
  struct stat opened_ {};
  std::string memory_;             // the bytes of a file in memory
  std::unique_ptr<char[]> block_;  // the block buffer of a file on disk
  const char* data_;               // the bytes at hand
  uint64_t start_ = 0;             // the file offset of data_[0]
  size_t pos_ = 0;                 // the next byte in data_
  size_t len_ = 0;                 // bytes at hand
  bool ended_ = false;             // Ctrl-Z seen in text mode
  bool atFileEnd_ = false;         // a short read seen: the file's end
};

}  // namespace vexo
