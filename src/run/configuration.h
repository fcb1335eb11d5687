// The configuration of the run: the settings and lists read from VEXO.CFG
// (the reader is in config/).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "source/words.h"

namespace vexo {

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

  /// Read by the model's runs only, from the sections the word sections'
  /// reading never meets: the dialect's built-in functions (capitals,
  /// sorted, each once), and whether the dialect may be found from the
  /// application (`dialect_detect`).
  std::vector<std::string> BuiltinFunctions;
  bool DialectDetect = false;
  /// Every dialect the file's word sections name (as the model's runs read
  /// them), in their order.
  std::vector<std::string> KnownDialects;
  /// Whether `name` (any letter case) is one of BuiltinFunctions.
  bool IsBuiltinFunction(std::string_view name) const;

  const std::string& List(ExtKey key) const { return ExtensionLists[static_cast<size_t>(key)]; }
  /// True when "/EXT/" (extension without its point) occurs in the key's list.
  bool InList(ExtKey key, const std::string& pattern) const;
  /// The kind of a file by its extension ("/EXT/"): the first key, in the
  /// order in which the documentation run tries them (database, report
  /// form, the four kinds of index, program, memory, format, view, label
  /// form), whose list holds it; nothing when none does.
  std::optional<ExtKey> KindOf(const std::string& pattern) const;
  /// Empties every list (the end-of-run and early-end cleanup).
  void Release();
};

}  // namespace vexo
