// The run's settings: what the command line fixed once it was read.
#pragma once
#include <string>
#include <vector>

namespace vexo {

enum class RunMode { Documentation, TreeChart, Listing, Reformat, CrossReference, Search };

/// The long options that the run's own routines read: the modifiers of any
/// run and those of R and T.  The driver reads the others (the views).
struct RunOptions {
  std::string encoding;                  // --encoding=NAME, empty when not given (CP437)
  std::string configPath;                // --config=FILE, empty when not given
  std::string dialect;                   // --dialect=NAME, empty when not given
  bool brief = false;                    // --brief: the tree chart charts a program once
  bool quiet = false;                    // --quiet: no "Files processed", progress or notes on standard error
  bool recursive = false;                // --recursive: a directory filespec takes its subdirectories
  bool diff = false;                     // --diff: R prints what it would change, writes nothing
  bool check = false;                    // --check: R lists the programs it would change
  bool utf8 = false;                     // --utf8: the text reports and views in UTF-8
  std::vector<std::string> includeDirs;  // --include=DIR, in order: more directories of the application
};

struct RunSettings {
  RunMode mode = RunMode::Documentation;
  RunOptions opt;
  bool ToFile = false;
  bool ToPrinter = true;
  bool WholeConfiguration = false;
  std::string MatchText;
  /// The name the F= switch gave the report file, for messages.
  std::string reportFileName;
  /// The report output carries a document (JSON, SQL, DOT) or nothing at
  /// all (the site): the run's messages and blank lines go to standard
  /// error, never into it.
  bool quietReportOutput = false;
  /// The directory of the filespec (with its final '/', or empty): views
  /// name files by their paths from it.
  std::string FilespecDirectory;
};

}  // namespace vexo
