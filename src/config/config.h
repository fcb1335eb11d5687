// The settings and lists read from VEXO.CFG.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/words.h"

namespace vexo {

struct RunContext;

/// The eleven keys that give extension lists, in the order of their checks.
enum class ExtKey {
  Program,
  Database,
  Memory,
  Format,
  Dbase4Index,
  Dbase3Index,
  FoxIndex,
  ClipperIndex,
  VueFile,
  ReportForm,
  LabelForm,
  Count
};

/// The widest indentation step a configuration can set.
constexpr int16_t kMaxTablength = 18;

struct Configuration {
  std::string DialectName;
  /// The file the configuration was read from.
  std::string Path;
  bool CompilerDialect = false;
  /// Each list is "/" + value + "/"; empty when the key was not given.
  std::array<std::string, static_cast<size_t>(ExtKey::Count)> ExtensionLists;
  int16_t tablength = 2;
  std::string LibraryText;
  CaseStyle VariableCase = CaseStyle::Lower;
  CaseStyle KeywordCase = CaseStyle::Upper;
  char vertical_line = '|';
  char branch_line = '-';
  char endbranch_line = '+';
  char horizontal_line = '-';
  std::vector<std::string> FileOpenList;
  WordList ControlWordList;
  /// Keywords and user-defined function names while the file is read.
  WordList KeywordList;
  /// The sorted keywords after a whole read (every word is held).
  std::vector<WordEntry> KeywordArray;
  /// The user-defined function names of the udf section, in small letters
  /// (also in the keyword lists, for recasing): always calls for the model.
  std::vector<std::string> UdfNames;
  /// How many leading characters of a name count (dBASE III and Clipper:
  /// 10); a number after the kind on the dialect's section line sets it.
  int SignificantLength = 10;
  /// Whether // and /* */ are comments; unset: as the kind says (a
  /// compiled dialect has them).
  std::optional<bool> SlashComments;
  bool HasSlashComments() const { return SlashComments.value_or(CompilerDialect); }
  /// The spellings KeywordArray takes, built with it by the reader.
  KeywordIndex keywordIndex;
  /// The program files the `library` key names ("/" or blanks between
  /// them), as written.
  std::vector<std::string> Libraries() const;
  /// IsKeyword over KeywordArray, through the index when it was built for it.
  bool IsKeyword(std::string_view word) const;
  std::vector<ExtensionGroup> ExtensionGroupList;

  const std::string& List(ExtKey key) const { return ExtensionLists[static_cast<size_t>(key)]; }
  /// True when "/EXT/" (extension without its point) occurs in the key's list.
  bool InList(ExtKey key, const std::string& pattern) const;
  /// Empties every list (the end-of-run and early-end cleanup).
  void Release();
};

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
/// section as `rc.WholeConfiguration` says.  Ends the run through FatalExit
/// when the file is missing or holds an error.
void ReadConfiguration(RunContext& rc, const std::string& programDir);

class InputFile;
/// Reads the configuration from an open file (text mode): the reader behind
/// ReadConfiguration, which tests and fuzzing call directly.
void ReadConfigurationFile(RunContext& rc, InputFile& in);

}  // namespace vexo
