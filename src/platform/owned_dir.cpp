/*
 * Keeps an output directory in which a manifest separates the names a run may replace or delete
 * from everything else. Open loads the manifest into earlier_, and Foreign checks planned names
 * against that set. Begin widens the manifest on disk to old and new names together, Write puts
 * each file in place, and Finish deletes leftovers and narrows the manifest. Calls need that
 * order: the later steps work relative to dir_, which Open sets, and Finish takes the names Begin
 * stored as the ones to keep.
 */
#include "platform/owned_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vexo {

namespace {

constexpr const char* kManifestHeading = "# Files written by vexo --html; a later run replaces and removes only these.";
constexpr const char* kTemporaryPrefix = ".vexo-tmp-";

/// Creates `path` and its missing parents.
bool MakeDirectories(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    std::string parent = path.substr(0, slash);
    if (!MakeDirectories(parent)) return false;
  }
  // EEXIST covers a directory made by another process since the stat, and a trailing slash: for
  // "a/b/" the parent "a/b" is created first, so this call finds it there.
  return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

/// The bytes of a file of the directory, not following a link; false when
/// there is no such regular file.
bool ReadSmallFile(int dir, const char* name, std::string& text) {
  // Without O_NONBLOCK, opening a FIFO under this name would wait for a writer before fstat could
  // reject it.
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

}  // namespace

// A line end in a name would split it into two manifest entries, and a slash would reach outside
// the directory.
bool OwnedDirectory::PlainName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\0' || c == '\n' || c == '\r') return false;
  }
  return true;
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
  dir_ = UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir_) {
    why = std::strerror(errno);
    return false;
  }
  std::string text;
  // With no readable manifest earlier_ stays empty, so Foreign reports each planned name that
  // already exists.
  if (ReadSmallFile(dir_.Get(), kManifest, text)) {
    size_t from = 0;
    while (from < text.size()) {
      size_t end = text.find('\n', from);
      if (end == std::string::npos) end = text.size();
      std::string name = text.substr(from, end - from);
      from = end + 1;
      if (name.empty() || name[0] == '#' || !PlainName(name) || name == kManifest) continue;
      earlier_.insert(name);
    }
  }
  return true;
}

std::vector<std::string> OwnedDirectory::Foreign(const std::vector<std::string>& names) const {
  std::vector<std::string> foreign;
  for (const std::string& name : names) {
    struct stat st {};
    // Not following links makes a dangling link count as an existing name.
    if (::fstatat(dir_.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!earlier_.count(name) || S_ISDIR(st.st_mode)) foreign.push_back(name);
  }
  struct stat st {};
  if (::fstatat(dir_.Get(), kManifest, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
    foreign.push_back(kManifest);
  }
  return foreign;
}

bool OwnedDirectory::Write(const std::string& name, std::string_view bytes, std::string& why) {
  if (!PlainName(name)) {
    why = "not a plain file name";
    return false;
  }
  std::string temporary = kTemporaryPrefix + std::to_string(::getpid()) + "-" + name;
  // The prefix can push a long name past 255 bytes. The short form can be shared because each
  // Write renames or removes its temporary before returning.
  if (temporary.size() > 255) temporary = kTemporaryPrefix + std::to_string(::getpid());
  ::unlinkat(dir_.Get(), temporary.c_str(), 0);  // left by a run of the same number
  UniqueFd fd(::openat(dir_.Get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd) {
    why = std::strerror(errno);
    return false;
  }
  bool written = true;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd.Get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = std::strerror(n < 0 ? errno : EIO);
      written = false;
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  // Release gives up ownership first, so the destructor does not close the same descriptor again.
  if (written && ::close(fd.Release()) != 0) {
    why = std::strerror(errno);
    written = false;
  }
  // A rename replaces whatever has the name, a link included, and never
  // writes through it.
  if (written && ::renameat(dir_.Get(), temporary.c_str(), dir_.Get(), name.c_str()) != 0) {
    why = std::strerror(errno);
    written = false;
  }
  if (!written) ::unlinkat(dir_.Get(), temporary.c_str(), 0);
  return written;
}

bool OwnedDirectory::Begin(const std::vector<std::string>& names, std::string& why) {
  names_ = names;
  // If earlier_ holds a and b and this run writes b and c, the manifest lists a, b, c here; Finish
  // then removes a and lists b, c.
  std::set<std::string> all(earlier_.begin(), earlier_.end());
  all.insert(names.begin(), names.end());
  std::string text = std::string(kManifestHeading) + "\n";
  for (const std::string& name : all) text += name + "\n";
  return Write(kManifest, text, why);
}

bool OwnedDirectory::Finish(std::string& why) {
  std::set<std::string> now(names_.begin(), names_.end());
  for (const std::string& name : earlier_) {
    if (now.count(name)) continue;
    struct stat st {};
    if (::fstatat(dir_.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
      ::unlinkat(dir_.Get(), name.c_str(), 0);
    }
  }
  // Written after the removals, so a run stopped among them still has the old names listed.
  std::string text = std::string(kManifestHeading) + "\n";
  for (const std::string& name : now) text += name + "\n";
  return Write(kManifest, text, why);
}

}  // namespace vexo
