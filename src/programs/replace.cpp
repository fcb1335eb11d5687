// After a reformat: the old text of the program file is kept as NAME.BAK and
// the work file takes the program file's name.  Every step is checked; when
// one fails the original text stays under the program file's own name, the
// work file is removed and the run goes on with status 2.
//
// New texts are written as unnamed work files where the system allows it and
// replace their program files in batches: the texts of a batch are made
// durable by one flush of the file system, then each in turn is named
// VEXO.$$$ and takes its program file's place.  A program file is never
// replaced before its new text is on the disk; a run that ends early leaves
// no unnamed file behind (the system drops it), and the batch waiting at an
// early end is still carried out.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "programs/listing.h"
#include "programs/programs.h"
#include "programs/reformat_session.h"
#include "run/run_context.h"
#include "run/status.h"

namespace vexo {

std::string BackupPath(const FileEntry& entry) {
  std::string base, ext;
  SplitName(entry.diskName, base, ext);
  // Each letter of BAK takes the case of the extension's letter at its
  // place; where the extension has none, the case of the letter before.
  // A name without letters in its extension gets capitals.
  std::string bak = ".BAK";
  bool lower = false;
  for (size_t i = 1; i < bak.size(); ++i) {
    if (i < ext.size()) {
      char c = ext[i];
      if (c >= 'a' && c <= 'z')
        lower = true;
      else if (c >= 'A' && c <= 'Z')
        lower = false;
    }
    if (lower) bak[i] = LowerChar(bak[i]);
  }
  return entry.dir + base + bak;
}

void ReformatSession::RemoveWorkFile() {
  if (!workFilePath.empty()) RemoveIfSameFile(workFilePath, workFileId);
  workFilePath.clear();
  workFileId = FileStamp{};
  workFileLock.Reset();
  workFileUnnamed = false;
  sourceStamp.reset();
}

ReplaceSteps ReplaceSteps::System() {
  ReplaceSteps s;
  s.unlink = [](const char* path) { return ::unlink(path); };
  s.rename = [](const char* from, const char* to) { return ::rename(from, to); };
  s.link = [](const char* from, const char* to) { return ::linkat(AT_FDCWD, from, AT_FDCWD, to, 0); };
  s.syncFileSystem = SyncFileSystem;
  s.syncFile = SyncFile;
  return s;
}

bool ClearWorkFileName(const std::string& path, std::string& why, bool* nameFree) {
  struct stat st {};
  if (nameFree) *nameFree = true;
  if (::lstat(path.c_str(), &st) != 0) return true;
  if (nameFree) *nameFree = false;
  if (!S_ISREG(st.st_mode)) return true;
  UniqueFd old(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!old) return true;
  if (::flock(old.Get(), LOCK_EX | LOCK_NB) != 0) {
    why = "in use by another run";
    return false;
  }
  // Left behind by a run that ended without cleaning up; removed while it is
  // locked here, and only if the name still is this file.
  if (auto id = StampOfDescriptor(old.Get()); id && RemoveIfSameFile(path, *id) && nameFree) *nameFree = true;
  return true;
}

namespace {

/// A batch of new texts is carried out when it holds this many.
constexpr size_t kReformatBatch = 64;

/// Whether a flush of a file system reports the writes of any of its files
/// that failed since the file it was asked through was opened (Linux 5.8
/// on); before, it answered success whatever happened.
bool FlushReportsFailedWrites() {
  static const bool reports = [] {
    struct utsname u {};
    if (::uname(&u) != 0) return false;
    unsigned major = 0, minor = 0;
    if (std::sscanf(u.release, "%u.%u", &major, &minor) != 2) return false;
    return major > 5 || (major == 5 && minor >= 8);
  }();
  return reports;
}

std::pair<uint64_t, uint64_t> FileId(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::string Reason(const std::string& what, int error) { return what + " (" + std::strerror(error) + ")"; }

/// The replacement itself; returns an empty text on success, otherwise why
/// it failed (the original text is then under the program's name, or, when
/// even the undo failed, the text says where it is).
std::string Replace(RunContext& rc, ReformatSession& session, const ReplaceSteps& steps) {
  const std::string program = rc.file.entry->DiskPath();
  const std::string backup = BackupPath(*rc.file.entry);
  const std::string& work = session.workFilePath;
  int error = 0;

  struct stat ps {
  }, bs{}, read{};
  // The name itself, and the file it leads to (the same one unless the
  // name is a link).
  bool found = ::lstat(program.c_str(), &ps) == 0;
  if (found && S_ISLNK(ps.st_mode)) {
    found = ::stat(program.c_str(), &read) == 0;
  } else {
    read = ps;
  }
  if (!found) {
    error = errno;
    return Reason("the file cannot be found", error);
  }
  // The name must still be the file that was read, as it was read: an
  // editor that saved a new text meanwhile keeps it.
  if (!session.sourceStamp || !(StampOf(read) == *session.sourceStamp))
    return "it was changed while it was reformatted";
  // The work file must still be the one this run wrote.
  auto workNow = StampOfPath(work, false);
  if (!workNow || !workNow->SameFile(session.workFileId))
    return "the work file " + work + " was replaced by another program";
  if (::lstat(backup.c_str(), &bs) == 0) {
    // Another name of the file itself (a file system that ignores letter
    // case, a second link, or the file a link of the program's name leads
    // to) is never removed.
    if (FileId(bs) == FileId(ps) || FileId(bs) == FileId(read)) return backup + " is the file itself";
    if (session.backupsMade.count(FileId(bs))) {
      return backup + " holds the backup of another file reformatted in this run";
    }
    if (S_ISDIR(bs.st_mode)) return backup + " is a directory";
    if (steps.unlink(backup.c_str()) != 0 && errno != ENOENT) {
      error = errno;
      return Reason("the old " + backup + " cannot be removed", error);
    }
  } else if (errno != ENOENT) {
    error = errno;
    return Reason(backup + " cannot be checked", error);
  }

  // The old text becomes the backup: as a second name first, so that the
  // program's own name never goes missing; by renaming where the file
  // system has no second names.
  bool linked = steps.link(program.c_str(), backup.c_str()) == 0;
  if (!linked) {
    if (errno == EEXIST) return backup + " appeared while the file was replaced";
    if (steps.rename(program.c_str(), backup.c_str()) != 0) {
      error = errno;
      return Reason("the file cannot be renamed to " + backup, error);
    }
  }
  if (steps.rename(work.c_str(), program.c_str()) != 0) {
    error = errno;
    if (linked) {
      steps.unlink(backup.c_str());
    } else if (steps.rename(backup.c_str(), program.c_str()) != 0) {
      return Reason("the new text cannot take its name, and the old text is left as " + backup, error);
    }
    return Reason("the new text cannot take its name", error);
  }
  // The backup is the program's old name entry itself, whether linked or
  // renamed.
  session.backupsMade.insert(FileId(ps));
  return {};
}

}  // namespace

namespace {

void NotReformatted(RunContext& rc, const FileEntry& entry, const std::string& why) {
  ErrorPrintf(rc, "vexo: %s not reformatted: %s\n", entry.DiskPath().c_str(), why.c_str());
  FailAndGoOn(rc);
}

void ReplaceNamed(RunContext& rc, ReformatSession& session, const ReplaceSteps& steps) {
  std::string why = Replace(rc, session, steps);
  if (why.empty()) session.workFilePath.clear();  // it is the program file now
  // Whatever failed, the work file goes; it is the only file of ours left.
  session.RemoveWorkFile();
  if (!why.empty()) NotReformatted(rc, *rc.file.entry, why);
}

/// Names one waiting text VEXO.$$$ and puts it in its program's place.
void ReplacePending(RunContext& rc, ReformatSession& session, PendingReformat& p, const ReplaceSteps& steps) {
  const std::string path = p.entry->dir + "VEXO.$$$";
  // The name is usually free; only when something stands there is it made
  // room for as for a new work file (or found busy).
  bool named = NameUnnamedFile(p.work.Get(), path) == 0;
  if (!named && errno == EEXIST) {
    std::string why;
    if (!ClearWorkFileName(path, why)) return NotReformatted(rc, *p.entry, "the work file " + path + " is " + why);
    named = NameUnnamedFile(p.work.Get(), path) == 0;
  }
  if (!named) {
    int error = errno;
    return NotReformatted(rc, *p.entry, Reason("the work file cannot be named " + path, error));
  }
  const FileEntry* current = rc.file.entry;
  rc.file.entry = p.entry;
  session.workFilePath = path;
  session.workFileId = p.workId;
  session.workFileLock = std::move(p.work);
  session.sourceStamp = p.sourceStamp;
  ReplaceNamed(rc, session, steps);
  rc.file.entry = current;
}

}  // namespace

void FinishReformats(RunContext& rc, ReformatSession& session, const ReplaceSteps& steps) {
  std::vector<PendingReformat> batch = std::move(session.pending);
  session.pending.clear();
  // One flush for each file system the batch writes to, through the first
  // work file made there.  Where the system reports through it every
  // failed write of that file system since that file was made, a flush that
  // succeeds vouches for every text of the batch; otherwise each file's
  // own flush (which finds nothing left to write) tells whether its writes
  // failed.
  std::set<uint64_t> flushed;
  bool vouched = FlushReportsFailedWrites();
  for (PendingReformat& p : batch) {
    if (flushed.insert(p.workId.device).second && !steps.syncFileSystem(p.work.Get())) vouched = false;
  }
  for (PendingReformat& p : batch) {
    if (!vouched && !steps.syncFile(p.work.Get())) {
      int error = errno;
      NotReformatted(rc, *p.entry, Reason("the work file could not be written", error));
      p.work.Reset();
    }
  }
  for (PendingReformat& p : batch) {
    if (p.work) ReplacePending(rc, session, p, steps);
  }
}

void FinishReformats(RunContext& rc, ReformatSession& session) { FinishReformats(rc, session, ReplaceSteps::System()); }

void ReplaceWithReformatted(RunContext& rc, ReformatSession& session, const ReplaceSteps& steps) {
  if (!rc.file.entry || !session.workFileLock) return;
  if (session.workFileUnnamed) {
    session.pending.push_back(
        PendingReformat{rc.file.entry, std::move(session.workFileLock), session.workFileId, session.sourceStamp});
    session.RemoveWorkFile();
    if (session.pending.size() >= kReformatBatch) FinishReformats(rc, session, steps);
    return;
  }
  // A named work file replaces its program at once, after the texts
  // waiting before it.
  if (!session.pending.empty()) {
    UniqueFd lock = std::move(session.workFileLock);
    std::string path = session.workFilePath;
    FileStamp id = session.workFileId;
    auto stamp = session.sourceStamp;
    FinishReformats(rc, session, steps);
    session.workFileLock = std::move(lock);
    session.workFilePath = path;
    session.workFileId = id;
    session.sourceStamp = stamp;
  }
  ReplaceNamed(rc, session, steps);
}

void ReplaceWithReformatted(RunContext& rc, ReformatSession& session) {
  ReplaceWithReformatted(rc, session, ReplaceSteps::System());
}

}  // namespace vexo
