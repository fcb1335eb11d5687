// The listing (L) and the reformatter (R) of program files: the engine's
// lines written to the report or to the work file, and the replacement of
// a reformatted file.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "source/reformat.h"

namespace vexo {

struct RunContext;
struct FileEntry;
struct ReformatSession;
class InputFile;

/// The narrowest wrapping width of a deeply nested listing line.
constexpr long long kMinTextWidth = 20;

/// The new text of a program's bytes (ReformatProgram) with the run's words
/// and the session's carry, the run's page and console following it as they
/// follow the R run's reformat of a file.
std::string ReformatInRun(RunContext& rc, ReformatSession& session, std::string_view bytes);

/// The lines of ListProgramLines with the run's words.
void ListProgramLines(RunContext& rc, InputFile& in, const std::function<void(const ListedLine&)>& each);

/// The name of the backup of a program file: its directory and base as on
/// disk, with ".BAK" in the letter case of the file's own extension.
std::string BackupPath(const FileEntry& entry);

/// The file system steps of the replacement; tests make one of them fail.
struct ReplaceSteps {
  std::function<int(const char*)> unlink;
  std::function<int(const char*, const char*)> rename;
  /// A second name for a file, not following a link.
  std::function<int(const char*, const char*)> link;
  /// The flush of the file system that holds a file, and of the file alone
  /// (false, with errno, when it failed).
  std::function<bool(int)> syncFileSystem;
  std::function<bool(int)> syncFile;
  static ReplaceSteps System();
};

/// ReplaceWithReformatted with the given steps.
void ReplaceWithReformatted(RunContext& rc, ReformatSession& session, const ReplaceSteps& steps);
/// FinishReformats with the given steps.
void FinishReformats(RunContext& rc, ReformatSession& session, const ReplaceSteps& steps);
/// Makes room for the work file at `path`: a stale regular file of the name
/// is removed; false, with `why`, when another run holds it locked.
/// `nameFree`, when given, tells whether nothing stands at the name now.
bool ClearWorkFileName(const std::string& path, std::string& why, bool* nameFree = nullptr);

}  // namespace vexo
