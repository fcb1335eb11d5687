/*
 * Keeps a directory in step with the set of files one run produces, touching only files whose
 * bytes differ. Open locks the directory and gathers two sets that later decisions rest on: the
 * names the earlier manifest claims and the names that exist. Begin then records the planned
 * names, and Create hands out a File that compares the incoming bytes with the file in place and
 * turns to a temporary file at the first difference. Before that first difference is written, the
 * manifest is rewritten as unfinished, so an interrupted run still leaves its names claimed.
 * Finish comes last: it removes earlier files that are no longer planned and writes the final
 * manifest.
 */
#include "platform/owned_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace vexo {

namespace {

// The leading # makes manifest readers skip the line as a name, while Open still recognizes it as
// the trace of a run that did not finish.
constexpr const char* kUnfinishedMark = "# Unfinished: ";
constexpr const char* kTemporaryPrefix = ".vexo-tmp-";
/// The most bytes of a file held before they are compared or written.
constexpr size_t kHeldBytes = 256u << 10;
/// The bytes compared with the file in place at a time.
constexpr size_t kCompareBytes = 64u << 10;

/// Creates `path` and its missing parents.
bool MakeDirectories(const std::string& path) {
  struct stat st {};
  // An existing path ends the recursion. For "a/b/" the parent "a/b" is made first, and the mkdir
  // of "a/b/" then meets EEXIST, which counts as success.
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    std::string parent = path.substr(0, slash);
    if (!MakeDirectories(parent)) return false;
  }
  return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

/// The bytes of a file of the directory, not following a link; false when
/// there is no such regular file.
bool ReadSmallFile(int dir, const char* name, std::string& text) {
  // O_NONBLOCK keeps the open from waiting when the name is a FIFO; fstat then turns away whatever
  // is not a regular file.
  UniqueFd fd(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return false;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  char buf[65536];
  for (ssize_t n; (n = ::read(fd.Get(), buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > (64u << 20)) return false;  // no manifest is this big
  }
  return true;
}

/// Reads `size` bytes at `offset`; false on an error or an early end.
bool ReadAt(int fd, char* to, size_t size, uint64_t offset) {
  // pread may deliver less than asked, so the loop goes on from where it stopped. It leaves the
  // descriptor's own position alone.
  while (size > 0) {
    ssize_t n = ::pread(fd, to, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    to += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace

// A name must stay inside the directory, hence no slash and no dot names, and must fit on one
// manifest line, hence no line ends.
bool OwnedDirectory::PlainName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\0' || c == '\n' || c == '\r') return false;
  }
  return true;
}

std::string OwnedDirectory::PartName(std::string_view name, uint32_t part) {
  if (part <= 1) return std::string(name);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) dot = name.size();
  return std::string(name.substr(0, dot)) + "@" + std::to_string(part) + std::string(name.substr(dot));
}

std::string OwnedDirectory::WholeOfPart(std::string_view name) {
  size_t at = name.rfind('@');
  if (at == std::string_view::npos || at == 0) return "";
  size_t end = name.find('.', at);
  if (end == std::string_view::npos) end = name.size();
  std::string_view digits = name.substr(at + 1, end - at - 1);
  if (digits.empty() || digits.size() > 9 || digits[0] == '0') return "";
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return "";
  if (digits == "1") return "";
  return std::string(name.substr(0, at)) + std::string(name.substr(end));
}

bool OwnedDirectory::Open(const std::string& path, std::string& why) {
  path_ = path;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    why = "not a directory";
    return false;
  }
  if (!MakeDirectories(path)) {
    why = std::string("cannot create the directory: ") + std::strerror(errno);
    return false;
  }
  // This descriptor carries the lock and is the base for the later openat, renameat and unlinkat
  // calls, so it has to stay open as long as the object works.
  dir_ = UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir_) {
    why = std::strerror(errno);
    return false;
  }
  // The lock is the directory's own: no file is added for it, and it goes
  // with the run however the run ends.  A file system that keeps no locks
  // is written unlocked.
  int locked;
  do {
    locked = ::flock(dir_.Get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  // Only a lock held elsewhere stops the run; other flock errors fall through and the directory is
  // used without one.
  if (locked != 0 && errno == EWOULDBLOCK) {
    why = kInUse;
    return false;
  }
  std::string text;
  if (ReadSmallFile(dir_.Get(), kManifest, text)) {
    size_t from = 0;
    while (from < text.size()) {
      size_t end = text.find('\n', from);
      if (end == std::string::npos) end = text.size();
      std::string name = text.substr(from, end - from);
      from = end + 1;
      if (name.rfind(kUnfinishedMark, 0) == 0) earlierUnfinished_ = true;
      // Manifest text is checked like any other name, because these entries decide which files may
      // later be removed.
      if (name.empty() || name[0] == '#' || !PlainName(name) || name == kManifest) continue;
      earlier_.insert(name);
    }
  }
  // One pass over the directory tells what stands where, instead of a look
  // at each name.
  int copy = ::fcntl(dir_.Get(), F_DUPFD_CLOEXEC, 0);
  // closedir closes the descriptor the stream was given, so the stream gets a duplicate. The lock
  // survives that close because dir_ still refers to the same open directory.
  std::unique_ptr<DIR, int (*)(DIR*)> d(copy >= 0 ? ::fdopendir(copy) : nullptr, ::closedir);
  if (!d && copy >= 0) ::close(copy);
  if (!d) {
    why = std::strerror(errno);
    return false;
  }
  ::rewinddir(d.get());
  while (dirent* e = ::readdir(d.get())) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = e->d_type;
    // Some file systems do not tell the type in the directory entry. Anything neither a directory
    // nor a regular file is lumped in with links, as only those two types matter below.
    if (type == DT_UNKNOWN) {
      struct stat es {};
      if (::fstatat(dir_.Get(), name.c_str(), &es, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(es.st_mode) ? DT_DIR : S_ISREG(es.st_mode) ? DT_REG : DT_LNK;
    }
    if (name.rfind(kTemporaryPrefix, 0) == 0) {
      // Left by a run that was stopped: no one else writes under the prefix.
      if (type == DT_REG) ::unlinkat(dir_.Get(), name.c_str(), 0);
      continue;
    }
    if (type == DT_DIR) subdirectories_.insert(name);
    present_.insert(name);
  }
  for (const std::string& name : present_) {
    std::string whole = WholeOfPart(name);
    if (!whole.empty() && earlier_.count(whole) && !subdirectories_.count(name)) earlier_.insert(name);
  }
  return true;
}

// A subdirectory is not owned even when the manifest lists its name, so it is neither compared nor
// removed.
bool OwnedDirectory::Owned(const std::string& name) const {
  return earlier_.count(name) != 0 && subdirectories_.count(name) == 0;
}

// Create does not refuse these names, and Close would replace such a file by its rename, so a
// caller that wants to spare them asks here after Open and before writing.
std::vector<std::string> OwnedDirectory::Foreign(const std::vector<std::string>& names) const {
  std::vector<std::string> foreign;
  std::set<std::string> planned(names.begin(), names.end());
  for (const std::string& name : names) {
    if (present_.count(name) && !Owned(name)) foreign.push_back(name);
  }
  for (const std::string& name : present_) {
    if (planned.count(name)) continue;
    std::string whole = WholeOfPart(name);
    if (!whole.empty() && planned.count(whole) && !Owned(name)) foreign.push_back(name);
  }
  struct stat st {};
  if (::fstatat(dir_.Get(), kManifest, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
    foreign.push_back(kManifest);
  }
  return foreign;
}

bool OwnedDirectory::Begin(const std::vector<std::string>& names, std::string& why) {
  names_.insert(names.begin(), names.end());
  for (const std::string& name : names) {
    if (!PlainName(name) || name == kManifest) {
      why = name + ": not a plain file name";
      return false;
    }
  }
  return true;
}

// Sets same_ as an assumption that Flush then tests block by block. If no regular file can be
// opened, the content is written out as new.
void OwnedDirectory::File::OpenInPlace(int directory) {
  old_ = UniqueFd(::openat(directory, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (old_ && ::fstat(old_.Get(), &st) == 0 && S_ISREG(st.st_mode)) {
    oldSize_ = static_cast<uint64_t>(st.st_size);
    same_ = true;
  } else {
    old_.Reset();
  }
}

bool OwnedDirectory::WriteManifest(const std::set<std::string>& names, bool unfinished, std::string& why) {
  std::string text = heading_ + "\n";
  if (unfinished) {
    text += std::string(kUnfinishedMark) + "the run writing these files has put " + std::to_string(done_) + " of " +
            std::to_string(names_.size()) + " in place; the next run finishes or rewrites them.\n";
  }
  for (const std::string& name : names) text += name + "\n";
  // The manifest goes through the same compare and rename as other files, so an unchanged one is
  // left alone. The File is set up by hand because Create refuses the manifest's name.
  File file;
  file.dir_ = this;
  file.name_ = kManifest;
  if (present_.count(kManifest)) file.OpenInPlace(dir_.Get());
  bool ok = file.Add(text, why) && file.Close(why);
  if (ok) present_.insert(kManifest);
  return ok;
}

// Diverge calls this before it makes a temporary file. The list joins the earlier names with the
// planned ones, so whichever of them exist after an interruption are still owned by the next run.
bool OwnedDirectory::BeforeChange(const std::string& changing, std::string& why) {
  if (changed_) {
    sinceProgress_ = true;
    return true;
  }
  changed_ = true;
  std::set<std::string> all = earlier_;
  all.insert(names_.begin(), names_.end());
  if (!WriteManifest(all, true, why)) return false;
  lastProgress_ = done_;
  sinceProgress_ = true;
  // The file named by front_ goes away with the first change to another file, and leaving present_
  // makes a later Create write it whole. It therefore has to be written after the files that may
  // change.
  if (!front_.empty() && front_ != changing && present_.count(front_) && Owned(front_)) {
    ::unlinkat(dir_.Get(), front_.c_str(), 0);
    present_.erase(front_);
  }
  return true;
}

void OwnedDirectory::Done() {
  ++done_;
  // The manifest tells how far the run got, every eighth of the way.
  size_t step = std::max<size_t>(names_.size() / 8, 16);
  // With 400 names the step is 50, so a manifest written at 30 files is followed by one at 80;
  // with 40 names the floor of 16 applies. Nothing is rewritten while every file has agreed.
  if (!changed_ || !sinceProgress_ || done_ - lastProgress_ < step) return;
  std::set<std::string> all = earlier_;
  all.insert(names_.begin(), names_.end());
  // A failed progress note does not fail the run. lastProgress_ stays as it was, so the next
  // finished file tries again.
  std::string ignored;
  if (WriteManifest(all, true, ignored)) {
    lastProgress_ = done_;
    sinceProgress_ = false;
  }
}

bool OwnedDirectory::Create(const std::string& name, File& file, std::string& why) {
  if (!PlainName(name) || name == kManifest) {
    why = "not a plain file name";
    return false;
  }
  if (!names_.count(name)) {
    // A part of a planned file is accepted and joins names_, which makes Finish keep and list it.
    std::string whole = WholeOfPart(name);
    if (whole.empty() || !names_.count(whole)) {
      why = "not a file of the run";
      return false;
    }
    names_.insert(name);
  }
  // Must come before the assignments: it removes a leftover temporary file through the old dir_.
  file.Abandon();
  file.dir_ = this;
  file.name_ = name;
  file.held_.clear();
  file.agreed_ = 0;
  file.oldSize_ = 0;
  file.same_ = false;
  if (present_.count(name) && Owned(name)) file.OpenInPlace(dir_.Get());
  return true;
}

bool OwnedDirectory::Write(const std::string& name, std::string_view bytes, std::string& why) {
  File file;
  return Create(name, file, why) && file.Add(bytes, why) && file.Close(why);
}

bool OwnedDirectory::Finish(std::string& why) {
  // Removal comes before the final manifest, so a run stopped in between leaves the names listed
  // for the next run. A planned file that was not created is kept, because names_ still has it.
  for (const std::string& name : earlier_) {
    if (names_.count(name) || !present_.count(name) || !Owned(name)) continue;
    ::unlinkat(dir_.Get(), name.c_str(), 0);
    changed_ = true;
  }
  return WriteManifest(names_, false, why);
}

// Reads the manifest without taking the lock. When it cannot be read, any_ stays unset and Holds
// answers false for every name.
OwnedFiles::OwnedFiles(const std::string& dir) {
  UniqueFd at(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::string text;
  if (!at || !ReadSmallFile(at.Get(), OwnedDirectory::kManifest, text)) return;
  any_ = true;
  for (size_t from = 0; from < text.size();) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    if (end > from && text[from] != '#') names_.emplace(text, from, end - from);
    from = end + 1;
  }
}

bool OwnedFiles::Holds(std::string_view name) const {
  if (!any_) return false;
  if (name == OwnedDirectory::kManifest || names_.count(name)) return true;
  std::string whole = OwnedDirectory::WholeOfPart(name);
  return !whole.empty() && names_.count(whole) != 0;
}

// ---- one file ----------------------------------------------------------------

OwnedDirectory::File::~File() { Abandon(); }

void OwnedDirectory::File::Abandon() {
  // An open out_ means a temporary file exists. Close releases out_ before renaming, so the
  // destructor then finds nothing to remove.
  if (out_) {
    out_.Reset();
    ::unlinkat(dir_->dir_.Get(), temporary_.c_str(), 0);
  }
  old_.Reset();
}

bool OwnedDirectory::File::Add(std::string_view bytes, std::string& why) {
  held_.append(bytes);
  // Content below 256 KiB stays in memory until Close, where its full size is known and a file of
  // another size is ruled out unread.
  return held_.size() < kHeldBytes || Flush(false, why);
}

bool OwnedDirectory::File::WriteOut(std::string_view bytes, std::string& why) {
  while (!bytes.empty()) {
    ssize_t n = ::write(out_.Get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing is reported as EIO, or the loop would never end.
    if (n <= 0) {
      why = std::strerror(n < 0 ? errno : EIO);
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool OwnedDirectory::File::Diverge(std::string& why) {
  same_ = false;
  // The manifest is exempt because BeforeChange itself writes it, which would otherwise lead back
  // here.
  if (name_ != kManifest && !dir_->BeforeChange(name_, why)) return false;
  int dir = dir_->dir_.Get();
  temporary_ = kTemporaryPrefix + name_;
  // The prefix takes 10 bytes, so names of up to 245 bytes fit the limit of 255; longer ones use a
  // fixed name.
  if (temporary_.size() > 255) temporary_ = std::string(kTemporaryPrefix) + "long";
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  out_ = UniqueFd(::openat(dir, temporary_.c_str(), flags, 0666));
  if (!out_ && errno == EEXIST) {
    // Left by a stopped run while this one holds the lock: its own.
    ::unlinkat(dir, temporary_.c_str(), 0);
    out_ = UniqueFd(::openat(dir, temporary_.c_str(), flags, 0666));
  }
  if (!out_) {
    why = std::strerror(errno);
    return false;
  }
  // What agreed so far comes from the file in place.
  std::string buffer;
  // If two flushes of 256 KiB agreed and the third differs, 512 KiB are copied here in eight
  // steps, and Flush then appends the held bytes.
  for (uint64_t at = 0; at < agreed_;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(kCompareBytes, agreed_ - at));
    buffer.resize(n);
    if (!ReadAt(old_.Get(), buffer.data(), n, at)) {
      why = "the earlier file changed while it was read";
      return false;
    }
    if (!WriteOut(buffer, why)) return false;
    at += n;
  }
  agreed_ = 0;
  old_.Reset();
  return true;
}

// Compares while same_ holds and writes afterwards. Take an old file of 300 KiB and new content of
// 256 KiB with the same beginning: the first flush agrees, but the last finds 256 KiB against 300
// KiB and diverges, which yields the shorter file.
bool OwnedDirectory::File::Flush(bool last, std::string& why) {
  if (same_) {
    uint64_t end = agreed_ + held_.size();
    // The size first: a file of another size is not read.
    bool agrees = last ? end == oldSize_ : end <= oldSize_;
    std::string buffer;
    for (size_t at = 0; agrees && at < held_.size();) {
      size_t n = std::min(kCompareBytes, held_.size() - at);
      buffer.resize(n);
      agrees =
          ReadAt(old_.Get(), buffer.data(), n, agreed_ + at) && std::memcmp(buffer.data(), held_.data() + at, n) == 0;
      at += n;
    }
    // agreed_ advances only by whole flushes, so a difference in the middle of held_ leads to all
    // of held_ being written.
    if (agrees) {
      agreed_ = end;
      held_.clear();
      return true;
    }
  }
  if (!out_ && !Diverge(why)) return false;
  bool ok = WriteOut(held_, why);
  held_.clear();
  return ok;
}

bool OwnedDirectory::File::Close(std::string& why) {
  if (!dir_) {
    why = "no file is open";
    return false;
  }
  if (!Flush(true, why)) {
    Abandon();
    return false;
  }
  OwnedDirectory& owner = *dir_;
  // The file in place already has these bytes, so it is not touched and keeps its modification
  // time.
  if (same_) {
    old_.Reset();
  } else {
    // The result of close counts because some file systems report a failed write only there; the
    // old file is then left in place.
    bool ok = ::close(out_.Release()) == 0;
    if (!ok) why = std::strerror(errno);
    // A rename replaces whatever has the name, a link included, and never
    // writes through it.
    int dir = owner.dir_.Get();
    if (ok && ::renameat(dir, temporary_.c_str(), dir, name_.c_str()) != 0) {
      why = std::strerror(errno);
      ok = false;
    }
    if (!ok) {
      ::unlinkat(dir, temporary_.c_str(), 0);
      return false;
    }
    owner.present_.insert(name_);
  }
  // Done may write the manifest through this very method, so the manifest is not counted as a
  // finished file.
  if (name_ != kManifest) owner.Done();
  return true;
}

}  // namespace vexo
