// The long options: one table takes them off the command line, checks them,
// fills the run's LongOptions and writes the --help text.  Adding an option
// is one row of the table (options.cpp) and its entry in the manual page.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "run/settings.h"

namespace vexo {

/// The model views the long options choose; the last one given wins.
enum class ViewMode { None, Calls, Callers, Unused, Uses, Symbols, Sql, Json, Html, Csv, Tags, Etags, Lsp };

/// What the long options asked for: those the run's routines read, and
/// those of the views, which only the driver reads.
struct LongOptions : RunOptions {
  ViewMode view = ViewMode::None;
  std::string viewName;                  // NAME of --calls=, --callers=, --unused=; empty when not given
  std::string format = "text";           // --format=text|dot
  std::string sqlTarget = "postgresql";  // --sql=sqlite|postgresql
  std::string htmlDirectory;             // --html=DIR
  std::string csvDirectory;              // --csv=DIR
  bool rows = false;                     // --rows: --sql copies the rows too
  std::string deleted;                   // --deleted=keep|skip, empty when not given (skip)
  bool keepBlanks = false;               // --keep-blanks: texts keep their trailing blanks
  std::string tagsFile;                  // --tags=FILE, --etags=FILE; empty for the default name
  bool builtins = false;                 // --builtins: DOT graphs draw the built-in calls
  bool help = false;                     // --help or -h
  bool version = false;
  bool showConfig = false;
};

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
