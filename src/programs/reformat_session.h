// The reformat's session: what the R run keeps from one program file to the
// next — the work file of the program at hand, the new texts waiting for
// their batch, the backups made, and the reformat's carry.  The run that
// reformats (or lists) holds one and hands it to each program's routines.
#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "source/reformat.h"

namespace vexo {

/// A reformatted text that waits, in an unnamed work file, until the texts of
/// its batch are on the disk together; only then does it take the name
/// VEXO.$$$ and its program file's place.  One flush of the file system for
/// a batch costs what one flush for every file would cost once.
struct PendingReformat {
  const FileEntry* entry = nullptr;
  /// The work file, locked, and its stamp.
  UniqueFd work;
  FileStamp workId;
  std::optional<FileStamp> sourceStamp;
};

struct ReformatSession {
  /// What the reformat (and the listing) of one program hands to the next.
  ReformatCarry carry;
  /// The reformat's work file while it exists; removed by every cleanup,
  /// but only while the name is still the file this run created
  /// (workFileId).  workFileLock holds the file's lock until the
  /// replacement is over: another run takes a locked work file as busy.
  std::string workFilePath;
  FileStamp workFileId;
  UniqueFd workFileLock;
  /// The program file as the reformat opened it: it is replaced only when
  /// its name still names that file in that state.
  std::optional<FileStamp> sourceStamp;
  /// The work file of the current program has no name yet (workFilePath is
  /// empty, workFileLock holds it).
  bool workFileUnnamed = false;
  /// Reformatted texts waiting for their batch's flush, in file order.
  std::vector<PendingReformat> pending;
  /// The backups NAME.BAK made in this run, as (device, inode): a backup of
  /// this run is never removed to make room for another.
  std::set<std::pair<uint64_t, uint64_t>> backupsMade;

  /// Removes the work file when its name is still the file this run
  /// created, and lets go of its lock.
  void RemoveWorkFile();
};

}  // namespace vexo
