// The model runs' reading of the application: the run's file set, options
// and configuration handed to the application layer, and what it met told
// as the run tells it; and the rules of the documents' output.
#pragma once
#include <string>
#include <vector>

#include "app/application.h"
#include "model/model.h"
#include "model/tables.h"
#include "run/run_context.h"

namespace vexo {

/// The run's file set and the filespec's directory.
ApplicationFileSet FileSetOfTheRun(const RunContext& rc);
/// The reading options of the run's long options (encoding, --include).
ReadOptions ReadOptionsOfTheRun(const RunContext& rc);

/// Tells what a reading met: an unreadable file as every run does (the
/// run goes on and ends with status 2), a notice on standard error; a
/// Fatal problem ends the run with status 2.
void TellReadProblems(RunContext& rc, const std::vector<ReadProblem>& problems);

/// "vexo: MESSAGE" on standard error, and the run ends with status 2.
[[noreturn]] void ViewError(RunContext& rc, const std::string& message);

/// The model of the set's program files and of the programs and procedure
/// files they name (ReadProgramsModel); `otherFiles` learns the set's
/// files of the other known kinds (NAME.EXT).  `withNames` reads the names
/// of the programs too.
Model ModelOfTheSet(RunContext& rc, std::vector<std::string>& otherFiles, DirectoryNames& disk, bool withNames = false);

/// The databases and index files of the set and of its programs
/// (ReadDataModel).  `programs` is the model of the set's programs when it
/// is built already.
DataModel DataModelOfTheSet(RunContext& rc, DirectoryNames& disk, const Model* programs = nullptr);

/// The whole application of the run's file set, its names bound; the
/// files read count as processed.
Application ReadApplicationOfTheRun(RunContext& rc);

/// A document goes to standard output or into a new or empty F= file;
/// P is refused.  Ends the run otherwise.
void RequireDocumentOutput(RunContext& rc, const char* option);

}  // namespace vexo
