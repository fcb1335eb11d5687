// The long options: one table takes them off the command line, checks them,
// fills the run's LongOptions and writes the --help text.  Adding an option
// is one row of the table (options.cpp) and its entry in the manual page.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "run/run_context.h"

namespace vexo {

enum class OptionValue {
  None,      // --name
  Required,  // --name=VALUE or --name VALUE
  Optional,  // --name or --name=VALUE (never the next word)
};

struct OptionRow {
  const char* name;  // without the leading "--"
  char shortName;    // a one-letter form ("-h"), or 0
  OptionValue value;
  const char* valueName;  // what the help text calls the value ("FILE"), "" without one
  const char* help;       // one line of the --help text
  /// Stores the option in the run's settings; `value` is empty when an
  /// optional value was not given.
  void (*apply)(LongOptions& opt, const std::string& value);
};

/// Every long option, in the order of the --help text.
const std::vector<OptionRow>& OptionTable();

/// Takes the long options out of the command line `args` (args[0] is the
/// program) into `opt`, and leaves in `words` what the one-letter switches'
/// rules read: the filespec, the files and the switches, in their order.
/// Returns the message for an unknown option or a missing or bad value
/// ("unknown option '--xref'"), or nothing when every option is good.
std::optional<std::string> TakeLongOptions(const std::vector<std::string>& args, LongOptions& opt,
                                           std::vector<std::string>& words);

/// The --help text.
std::string HelpText();

/// The text of --version: the version, the copyright and the licence.
std::string VersionText();

}  // namespace vexo
