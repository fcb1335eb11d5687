// After a reformat: the old text of the program file is kept as NAME.BAK and
// the work file takes the program file's name.  Every step is checked; when
// one fails the original text stays under the program file's own name, the
// work file is removed and the run goes on with status 2.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "programs/listing.h"
#include "programs/programs.h"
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

ReplaceSteps ReplaceSteps::System() {
  ReplaceSteps s;
  s.unlink = [](const char* path) { return ::unlink(path); };
  s.rename = [](const char* from, const char* to) { return ::rename(from, to); };
  s.link = [](const char* from, const char* to) { return ::linkat(AT_FDCWD, from, AT_FDCWD, to, 0); };
  return s;
}

namespace {

std::pair<uint64_t, uint64_t> FileId(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::string Reason(const std::string& what, int error) { return what + " (" + std::strerror(error) + ")"; }

/// The replacement itself; returns an empty text on success, otherwise why
/// it failed (the original text is then under the program's name, or, when
/// even the undo failed, the text says where it is).
std::string Replace(RunContext& rc, const ReplaceSteps& steps) {
  const std::string program = rc.entry->DiskPath();
  const std::string backup = BackupPath(*rc.entry);
  const std::string& work = rc.workFilePath;
  int error = 0;

  struct stat ps {
  }, bs{}, read{};
  if (::lstat(program.c_str(), &ps) != 0 || ::stat(program.c_str(), &read) != 0) {
    error = errno;
    return Reason("the file cannot be found", error);
  }
  // The name must still be the file that was read, as it was read: an
  // editor that saved a new text meanwhile keeps it.
  auto now = StampOfPath(program);
  if (!rc.sourceStamp || !now || !(*now == *rc.sourceStamp)) return "it was changed while it was reformatted";
  // The work file must still be the one this run wrote.
  auto workNow = StampOfPath(work, false);
  if (!workNow || !workNow->SameFile(rc.workFileId))
    return "the work file " + work + " was replaced by another program";
  if (::lstat(backup.c_str(), &bs) == 0) {
    // Another name of the file itself (a file system that ignores letter
    // case, a second link, or the file a link of the program's name leads
    // to) is never removed.
    if (FileId(bs) == FileId(ps) || FileId(bs) == FileId(read)) return backup + " is the file itself";
    if (rc.BackupsMade.count(FileId(bs))) {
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
  if (::lstat(backup.c_str(), &bs) == 0) rc.BackupsMade.insert(FileId(bs));
  return {};
}

}  // namespace

void ReplaceWithReformatted(RunContext& rc, const ReplaceSteps& steps) {
  if (rc.workFilePath.empty() || !rc.entry) return;
  std::string why = Replace(rc, steps);
  if (!why.empty()) {
    // Whatever failed, the work file goes; it is the only file of ours left.
    RemoveWorkFile(rc);
    ErrorPrintf(rc, "vexo: %s not reformatted: %s\n", rc.entry->DiskPath().c_str(), why.c_str());
    FailAndGoOn(rc);
  }
  RemoveWorkFile(rc);
}

void ReplaceWithReformatted(RunContext& rc) { ReplaceWithReformatted(rc, ReplaceSteps::System()); }

}  // namespace vexo
