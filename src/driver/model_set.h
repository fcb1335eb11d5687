// The file set of a model run: the set's programs and the programs they
// call, the databases and indexes of the set and of the programs, all looked
// up on disk beside them with letter case ignored; and the rules of the
// documents' output.
#pragma once
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include "report/paged_writer.h"

#include "model/model.h"
#include "model/tables.h"
#include "run/run_context.h"

namespace vexo {

/// Confines the lookups of `disk` to the application: the filespec's
/// directory, the --include directories (and, as ModelOfTheSet finds them,
/// the directories of the configuration's libraries).  Once for a run.
void ConfineToApplication(RunContext& rc, DirectoryNames& disk);

/// The longest directory that holds every file of the set (with its final
/// '/', or empty).
std::string CommonDirectory(const std::vector<FileEntry>& set);

/// "vexo: MESSAGE" on standard error, and the run ends with status 2.
[[noreturn]] void ViewError(RunContext& rc, const std::string& message);

/// The model of the set's program files; the programs and procedure files
/// they name are looked for beside them (letter case ignored, as the tree
/// chart does) and read too.  `otherFiles` learns the set's files of the
/// other known kinds (NAME.EXT).
/// `withNames` reads the names of the programs too.
Model ModelOfTheSet(RunContext& rc, std::vector<std::string>& otherFiles, DirectoryNames& disk, bool withNames = false);

/// The databases and index files of the set, and those the set's programs
/// open (USE, INDEX, and the production MDX beside a database), found on
/// disk beside them with letter case ignored; every index given its table.
/// `programs` is the model of the set's programs when it is built already.
DataModel DataModelOfTheSet(RunContext& rc, DirectoryNames& disk, const Model* programs = nullptr);

/// A document goes to standard output or into a new or empty F= file;
/// P is refused.  Ends the run otherwise.
void RequireDocumentOutput(RunContext& rc, PagedWriter& w, const char* option);

}  // namespace vexo
