// The settings and lists read from VEXO.CFG.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/configuration.h"

namespace vexo {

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
/// The text for a search that found nothing ("vexo: " and it make the line
/// on standard error): the named file and why it cannot be read, or every
/// place looked in.
std::string NotFoundText(const ConfigurationSearch& search);

/// What a configuration read is asked for: the whole file, or up to the
/// first control-word section; the dialect --dialect chose (empty: the
/// file's own).
struct ConfigurationRequest {
  bool whole = false;
  std::string dialect;
};

/// What keeps a configuration from being used.
struct ConfigurationProblem {
  enum class Kind {
    Stop,            // a line the reader cannot take: the reading stopped there
    UnknownDialect,  // --dialect named a dialect the file has not
    Missing,         // an entry the reading did not find (one problem each)
  };
  Kind kind;
  std::string message;
};

class InputFile;
/// Reads the configuration from an open file (text mode) into `cfg`; the
/// problems, in order, are none when it can be used.
std::vector<ConfigurationProblem> ReadConfigurationFile(Configuration& cfg, const ConfigurationRequest& request,
                                                        InputFile& in);

/// The configuration of a run: looked for as FindConfiguration says (for
/// the file `named`), opened and read into `cfg`, whose Path is the file.
struct ConfigurationRead {
  ConfigurationSearch search;  // search.found is empty when none was found
  std::vector<ConfigurationProblem> problems;
};
ConfigurationRead ReadConfiguration(Configuration& cfg, const ConfigurationRequest& request, const std::string& named,
                                    const std::string& programDir);

/// Reads the sections only the model's runs read from the configuration
/// file `cfg.Path`: the key `dialect_detect` (before the first word
/// section) and the built-in functions of `cfg.DialectName`, from each
/// "functions_start NAME..." section that names it, up to its
/// "functions_end".  A file that cannot be read leaves both unset.
void ReadModelSections(Configuration& cfg);
/// The same from an open file (tests and fuzzing).
void ReadModelSectionsFile(Configuration& cfg, InputFile& in);

}  // namespace vexo
