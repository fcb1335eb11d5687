// The run: command line, file set, switches, configuration, the file loop and
// the end of the run.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "report/paged_writer.h"

#include "config/config.h"
#include "driver/routines.h"
#include "run/run_context.h"

namespace vexo {

/// Runs VEXO with the command line `args` (args[0] is the program) on the
/// given platform and returns the exit status.
int RunVexo(const std::vector<std::string>& args, Platform& platform,
            ReportRoutines routines = ReportRoutines::Defaults());

/// The 23 lines of the usage screen, 80 characters each.
std::vector<std::string> UsageLines();

/// Inserts `entry` into `set` after every entry that does not compare greater
/// (extension, then base, letter case ignored).
void InsertFileSorted(std::vector<FileEntry>& set, FileEntry entry);

/// The files of the set: each file argument is searched as a DOS wildcard in
/// its directory.  With `leaveOutOwned` the files a manifest of VEXO's
/// names in their directory (a site, the tables of a migration) and the
/// manifest are left out.
std::vector<FileEntry> BuildFileSet(const std::vector<std::string>& fileArgs, bool leaveOutOwned = false);
/// The directory of the filespec: the directory given, or the one the
/// files of the arguments all stand in (with its final '/', or empty).
std::string FilespecDirectoryOf(const std::vector<std::string>& fileArgs, bool directory);
/// Every file of a directory that matches `pattern` (hidden names left out),
/// and with `recursive` of its subdirectories, in the set's order.  The files
/// VEXO wrote there are left out, and a subdirectory of VEXO's output is not
/// entered.  A directory whose names cannot be read is told to `unlistable`
/// (the directory, and why).
using UnlistableDirectory = std::function<void(const std::string& directory, const std::string& why)>;
std::vector<FileEntry> BuildDirectoryFileSet(const std::string& directory, bool recursive,
                                             const UnlistableDirectory& unlistable = {},
                                             const std::string& pattern = "*");

/// Reads the run's configuration: the file --config or $VEXO_CONFIG names,
/// or the first of the usual places; whole when the settings say, with the
/// dialect --dialect chose.  A configuration not found, or one with
/// problems, ends the run (EndOnConfigurationProblems).
void ReadRunConfiguration(RunContext& rc, PagedWriter& w, const std::string& programDir);
/// Ends the run on the problems of a configuration read, if it has any: a
/// line the reader could not take in the error box; a dialect the file has
/// not on standard error; the missing entries on the report (on standard
/// error when the report carries a document), then the quiet end.
void EndOnConfigurationProblems(RunContext& rc, PagedWriter& w, const std::vector<ConfigurationProblem>& problems);

/// A model view's configuration: the sections only the model reads, and,
/// with `dialect_detect = yes` and no --dialect, the dialect the files of
/// the set show (the configuration read again for it).
void ChooseDialectOfTheSet(RunContext& rc, PagedWriter& w, const std::string& programDir);

}  // namespace vexo
