// The settings and lists read from VEXO.CFG.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/paged_writer.h"
#include "run/configuration.h"

namespace vexo {

struct RunContext;

/// Where the configuration is looked for: the current directory, the
/// program's directory, then ../share/vexo/ from the program's directory.
/// Returns the path found (any letter case of VEXO.CFG), or empty.
std::string LocateConfiguration(const std::string& programDir);

/// Where a run looks for its configuration: the file `named` (--config, then
/// $VEXO_CONFIG), with no other place when one is named; else the places of
/// LocateConfiguration.
struct ConfigurationSearch {
  std::string named;               // empty when none is named
  std::string found;               // the path taken, empty when none
  std::string reason;              // why the named file cannot be read
  std::vector<std::string> tried;  // the places looked in
};
ConfigurationSearch FindConfiguration(const std::string& named, const std::string& programDir);
/// The line on standard error for a search that found nothing: the named
/// file and why it cannot be read, or every place looked in.
void ReportConfigurationNotFound(RunContext& rc, const ConfigurationSearch& search);
/// The file --config or $VEXO_CONFIG names for the run, or empty.
std::string NamedConfiguration(const RunContext& rc);

/// Reads VEXO.CFG into `rc.config`, whole or up to the first control-word
/// section as `rc.settings.WholeConfiguration` says.  Ends the run through FatalExit
/// when the file is missing or holds an error.
void ReadConfiguration(RunContext& rc, PagedWriter& w, const std::string& programDir);

class InputFile;
/// Reads the configuration from an open file (text mode): the reader behind
/// ReadConfiguration, which tests and fuzzing call directly.
void ReadConfigurationFile(RunContext& rc, PagedWriter& w, InputFile& in);

/// Reads the sections only the model's runs read from the configuration
/// file `cfg.Path`: the key `dialect_detect` (before the first word
/// section) and the built-in functions of `cfg.DialectName`, from each
/// "functions_start NAME..." section that names it, up to its
/// "functions_end".  A file that cannot be read leaves both unset.
void ReadModelSections(Configuration& cfg);
/// The same from an open file (tests and fuzzing).
void ReadModelSectionsFile(Configuration& cfg, InputFile& in);

}  // namespace vexo
