// The application model: every program file and routine of the file set,
// every call and file reference of its program lines, and the calls
// resolved to the routines they reach.  It is built once from the program
// files and the configuration's dialect, and the views read it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/names.h"
#include "run/configuration.h"

namespace vexo {

struct Configuration;
class InputFile;

/// A Method is a class's method implementation (or INLINE method), named
/// CLASS:NAME; a class declaration defines its class function.
enum class DefinitionKind { Program, Procedure, Function, Method };

/// A program file (DO NAME runs it) or a PROCEDURE / FUNCTION in one.
struct Definition {
  std::string name;  // in capitals: the file's base for a program
  DefinitionKind kind = DefinitionKind::Program;
  bool isStatic = false;  // STATIC: visible only in its own file
  int file = -1;          // index into Model::files
  uint32_t line = 0;      // 0 for a program file
  /// The #if ... #endif of its file it stands in (1 on; 0 for none) and
  /// its branch there: two definitions in different branches of one are
  /// no duplicate.
  uint32_t ifGroup = 0;
  uint32_t ifBranch = 0;
  /// A program file of a compiled dialect that holds only routines: its
  /// first routine (`entry`) is what running it runs, and its routines
  /// stand for it.
  bool module = false;
  int entry = -1;
  /// A program file whose body, before its first routine, holds
  /// statements other than declarations: the body is what running it runs.
  bool body = false;
};

enum class ReferenceKind {
  // calls
  Do,            // DO name
  Call,          // name(...)
  SetKey,        // SET KEY n TO name
  OnEvent,       // ON KEY/ERROR/ESCAPE/... DO name
  SetProcedure,  // SET PROCEDURE TO file
  Format,        // SET FORMAT TO name
  ReportForm,    // REPORT FORM name
  LabelForm,     // LABEL FORM name
  Run,           // RUN or !: an external command
  Callback,      // a routine named in a string to ACHOICE, DBEDIT..., or @name()
  // data
  Use,          // USE name (INDEX names become Index references)
  Index,        // INDEX ON ... TO name, SET INDEX TO name, USE ... INDEX name
  AppendFrom,   // APPEND FROM name
  CopyTo,       // COPY TO name
  SaveTo,       // SAVE TO name
  RestoreFrom,  // RESTORE FROM name
  SetView,      // SET VIEW TO name
  Include,      // #include "name"
};

/// What a kind of reference is, and what the views and the file set make
/// of it.
struct ReferenceKindTraits {
  ReferenceKind kind;
  const char* name;  // short, in small letters ("do", "set key", "use")
  bool call;         // it calls a routine or a program
  bool routine;      // it is resolved to a routine of the application
  /// The extensions the file set reads a file it names as ("/PRG/PRX/PRC"),
  /// and the configuration's lists of extensions that add to them (up to
  /// the first ExtKey::Count); none when no file it names is read.
  std::string_view readAs;
  ExtKey readKinds[4];
  /// The extensions the chart looks for when the name has none, "/" apart.
  std::string_view guessed;
  /// The group of files of the site a file it names is shown in; "" for
  /// none.
  const char* siteGroup;
};

inline constexpr ExtKey kNoKind = ExtKey::Count;
inline constexpr ReferenceKindTraits kReferenceKinds[] = {
    {ReferenceKind::Do, "do", true, true, "/PRG/PRX/PRC", {ExtKey::Program, kNoKind}, "PRG", ""},
    {ReferenceKind::Call, "call", true, true, "", {kNoKind}, "", ""},
    {ReferenceKind::SetKey, "set key", true, true, "", {kNoKind}, "", ""},
    {ReferenceKind::OnEvent, "on", true, true, "", {kNoKind}, "", ""},
    {ReferenceKind::SetProcedure,
     "set procedure",
     false,
     false,
     "/PRG/PRX/PRC",
     {ExtKey::Program, kNoKind},
     "PRG",
     "program"},
    {ReferenceKind::Format, "format", true, false, "", {kNoKind}, "FMT", "format"},
    {ReferenceKind::ReportForm, "report form", true, false, "", {kNoKind}, "FRM", "reportform"},
    {ReferenceKind::LabelForm, "label form", true, false, "", {kNoKind}, "LBL", "labelform"},
    {ReferenceKind::Run, "run", true, false, "", {kNoKind}, "", ""},
    {ReferenceKind::Callback, "callback", true, true, "", {kNoKind}, "", ""},
    {ReferenceKind::Use, "use", false, false, "/DBF", {ExtKey::Database, kNoKind}, "DBF", "database"},
    {ReferenceKind::Index,
     "index",
     false,
     false,
     "/NDX/NTX/IDX/CDX/MDX",
     {ExtKey::Dbase3Index, ExtKey::ClipperIndex, ExtKey::FoxIndex, ExtKey::Dbase4Index},
     "NDX/NTX/IDX/MDX",
     "index"},
    {ReferenceKind::AppendFrom, "append from", false, false, "", {kNoKind}, "DBF", "database"},
    {ReferenceKind::CopyTo, "copy to", false, false, "", {kNoKind}, "", "database"},
    {ReferenceKind::SaveTo, "save to", false, false, "", {kNoKind}, "", "memory"},
    {ReferenceKind::RestoreFrom, "restore from", false, false, "", {kNoKind}, "MEM", "memory"},
    {ReferenceKind::SetView, "set view", false, false, "", {kNoKind}, "VUE", "vue_file"},
    {ReferenceKind::Include, "include", false, false, "", {kNoKind}, "", ""},
};

/// The traits of a kind of reference.
constexpr const ReferenceKindTraits& TraitsOf(ReferenceKind kind) { return kReferenceKinds[static_cast<size_t>(kind)]; }

constexpr bool ReferenceKindsInOrder() {
  for (size_t i = 0; i < std::size(kReferenceKinds); ++i) {
    if (static_cast<size_t>(kReferenceKinds[i].kind) != i) return false;
  }
  return std::size(kReferenceKinds) == static_cast<size_t>(ReferenceKind::Include) + 1;
}
static_assert(ReferenceKindsInOrder(), "one row for each kind of reference, in the order of ReferenceKind");

/// True for the kinds that call a routine or a program.
inline bool IsCallKind(ReferenceKind kind) { return TraitsOf(kind).call; }
struct Reference;
/// A call by name of a routine that neither the application nor the
/// dialect defines (macros, external commands and built-in calls are not).
bool IsUnresolvedCall(const Reference& r);
/// A short lower-case name of the kind ("do", "call", "set key", "use"...).
inline const char* ReferenceKindName(ReferenceKind kind) { return TraitsOf(kind).name; }

struct Reference {
  ReferenceKind kind = ReferenceKind::Do;
  std::string target;  // as written, in capitals ("&NAME" for a macro); empty for a macro of an expression
  bool macro = false;  // DO &x, &fn(), USE (expr): the target is not known
  int file = -1;
  uint32_t line = 0;  // the first line of a continued statement
  /// Where the name stands: its physical line and the byte columns (from
  /// 1) of its first character and of the one after its last; all 0 when
  /// not known (a reference the model makes itself).  A name given by an
  /// expression, (expr), stands where the expression begins, no columns
  /// wide.
  uint32_t nameLine = 0;
  uint32_t column = 0;
  uint32_t endColumn = 0;
  int from = -1;  // the definition the statement stands in
  int to = -1;    // the definition a call resolves to, or -1
  /// A call of one of the dialect's built-in functions that no routine of
  /// the application defines (`to` is -1).
  bool builtin = false;
  /// ::NAME( in a method: a method of its class or of the class's parents.
  bool self = false;
  /// The file the name was found as on disk: into Model::files for a
  /// program (DO, SET PROCEDURE), kNotLookedUp when it was not looked for
  /// or not found, kOutside when the name leads out of the application.
  int found = kNotLookedUp;
  static constexpr int kNotLookedUp = -1;
  static constexpr int kOutside = -2;
};

struct ModelFile {
  std::string path;  // as on disk (directory and name)
  /// As views show it: its directory from the filespec's, as on disk, and
  /// NAME.EXT in capitals ("sub/MAIN.PRG"; "MAIN.PRG" for a file of the
  /// filespec's directory itself).  Two files whose names differ only in
  /// letter case keep their own spelling.
  std::string name;
  bool library = false;  // named by the configuration's `library`
};

/// An executable a link script names: its programs (program definitions)
/// in the script's order, the first its main program.
struct Executable {
  std::string name;    // as the script gives it, in capitals
  std::string script;  // the script's name as views show it
  std::vector<int> programs;
};

struct Model {
  std::vector<ModelFile> files;
  std::vector<Definition> definitions;
  std::vector<Reference> references;
  /// Definitions whose names are defined more than once, each list in
  /// file-set order (visible names only: two STATIC routines of different
  /// files are no clash).
  std::vector<std::vector<int>> duplicates;
  /// The names #define gives (constants and pseudo-functions), in
  /// capitals: neither calls nor variables.
  std::unordered_set<std::string> defines;
  /// The calls of #define's pseudo-functions, NAME(...): no calls, taken
  /// out of `references` by ResolveCalls.
  std::vector<Reference> defineCalls;
  /// The parents (INHERIT / FROM) of each class declared, in capitals.
  std::unordered_map<std::string, std::vector<std::string>> classParents;
  /// The executables the link scripts name, and what the scripts named
  /// that could not be taken: each script's name as views show it, and
  /// its problem ("GONE is no program of the set").
  std::vector<Executable> executables;
  std::vector<std::pair<std::string, std::string>> linkProblems;
  /// What the program sources hold that cannot be taken as written: an
  /// #include cycle or chain too deep, a #define of a statement word.
  /// Each names its file: a program file of the model, else (an included
  /// file) by the name views show.
  struct SourceProblem {
    int file = -1;
    std::string name;
    std::string problem;
  };
  std::vector<SourceProblem> sourceProblems;
  /// The most source problems a model keeps.
  static constexpr size_t kMostSourceProblems = 1000;
  /// The name views show of a source problem's file.
  const std::string& FileOf(const SourceProblem& p) const {
    return p.file >= 0 ? files[static_cast<size_t>(p.file)].name : p.name;
  }

  /// The definitions whose name matches `name` (significant length and
  /// letter case as the dialect says).
  std::vector<int> FindByName(std::string_view name) const;
  int significantLength = 10;

  /// Whether the program files' names are read too (--uses, --symbols,
  /// --json), and what they give: every use of a variable or field, and
  /// every USE with its alias.
  bool withNames = false;
  NameTable nameTable;    // the names and aliases the uses refer to
  TableLists tableLists;  // the uses' lists of databases
  NameUses names;
  std::vector<TableOpen> opens;
  /// The statements that write a table, file by file in line order.
  std::vector<TableWrite> writes;
  /// The writes of the database `table` (into DataModel::tables; BindNames
  /// done), in file and line order.
  std::vector<const TableWrite*> WritesOf(int table) const;
  /// The uses of #define names, which are neither variables nor fields
  /// (BindNames takes them out of `names`).
  std::vector<NameUse> defineUses;
  /// The database each alias stands for (the first USE that gives it), as
  /// BindNames finds it.
  std::unordered_map<std::string, std::string> aliasTables;
  /// The alias of a use (ALIAS->NAME), or the empty name.
  NameRef AliasOf(const NameUse& use) const { return use.alias ? NameRef(&nameTable[use.alias - 1]) : NameRef(); }
  /// The databases of a use (BindNames done).
  const std::vector<int>& TablesOf(const NameUse& use) const { return tableLists[use.tables]; }
};

/// The model of the program files `programs` (paths as on disk and the
/// names reports show), read with the configuration's dialect.  Files that
/// cannot be opened are left out.
Model BuildModel(const Configuration& cfg, const std::vector<ModelFile>& programs);

/// Adds one program file read from `in` (tests and fuzzing).
void AddProgramText(Model& model, const Configuration& cfg, const ModelFile& file, InputFile& in);

/// One program file read alone: the model of that one file (file 0) with
/// its calls not resolved yet.  Appending the parts of the files one after
/// the other (AddProgramPart) gives the model AddProgramText gives, so a
/// part can be read again from new text and the others kept.
/// `room` (when given) lends the part the blocks its uses are read into,
/// and gets them back from MoveNamesInto: reading many parts one after the
/// other takes them once.
Model ReadProgramPart(const Configuration& cfg, const ModelFile& file, InputFile& in, bool withNames,
                      NameUses* room = nullptr);

/// Appends a part of ReadProgramPart to `model` as its next file.  Its
/// names are taken into the model's name table, unless `uses` is given:
/// the part's uses as MoveNamesInto gave them, naming that table's entries.
void AddProgramPart(Model& model, const Model& part, const std::vector<NameUse>* uses = nullptr);

/// The uses of `part`, each naming the entry of `table` for its name (each
/// name taken in the order the part met it), moved out of the part, whose
/// own table is emptied; `room` gets the part's blocks of uses back.
std::vector<NameUse> MoveNamesInto(Model& part, NameTable& table, NameUses* room = nullptr);

/// Reads an included file (#include) for the names its #define lines give
/// (neither calls nor variables); `includes` learns the files it includes
/// in turn, as written.
void AddIncludedText(Model& model, InputFile& in, std::vector<std::string>& includes);

/// Resolves every call of the model; BuildModel does it at the end.
void ResolveCalls(Model& model, const Configuration& cfg);

/// Two names are the same routine: letter case ignored, compared by the
/// dialect's significant length.
bool SameRoutineName(std::string_view a, std::string_view b, int significantLength);

}  // namespace vexo
