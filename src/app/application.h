// The whole application as the documents and the language server see it:
// the model of its programs, its data model, and every file of the set with
// its kind and what its reader found; and the reading of it from a file set
// and a configuration, its problems given as values.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/file_facts.h"
#include "app/sources.h"
#include "formats/records.h"
#include "model/model.h"
#include "model/tables.h"
#include "platform/dos_names.h"
#include "platform/encoding.h"
#include "screen/screen.h"

namespace vexo {

struct Configuration;

using FileRecord = std::variant<std::monostate, DatabaseRecord, IndexRecord, MdxRecord, MemoryRecord, ReportFormRecord,
                                LabelFormRecord, ViewRecord, ScreenRecord>;

struct ApplicationFile {
  std::string diskPath;
  FileFacts facts;
  /// False for a program the set's programs call, or a database or index
  /// they open, found beside them but no file of the set.
  bool inSet = true;
  bool readable = false;
  int modelFile = -1;                // programs: into Model::files
  std::vector<std::string> heading;  // programs: the heading comment
  FileRecord record;
  /// An index file: its table; a multiple index: each tag's.
  std::vector<IndexTable> tables;
};

/// What reading the application met, in the order it met it.
struct ReadProblem {
  enum class Kind {
    Unreadable,  // a file that could not be read: `path`
    Notice,      // a line to tell the user: `text`
    Fatal,       // nothing more was read: `text` says why
  };
  Kind kind = Kind::Notice;
  std::string path;
  std::string text;
};

struct RebuildState;

struct Application {
  Model model;
  DataModel data;
  std::string encoding;
  std::optional<CodePage> codePage;
  /// The directory the files' paths are relative to ("" for the current one).
  std::string base;
  /// The set's files in its order, then the called programs found beside
  /// them, then the databases and indexes they open found beside them.
  std::vector<ApplicationFile> files;
  std::vector<ReadProblem> problems;
  /// The files of the set of a known kind other than programs (NAME.EXT).
  std::vector<std::string> otherFiles;
  /// The files of the set read for their records.
  int filesRead = 0;
  /// What RebuildProgram keeps of the reading (read with `rebuildable`).
  std::shared_ptr<RebuildState> rebuild;
};

/// The problems of a file's record (none for a program or a screen format).
const std::vector<std::string>* RecordProblems(const FileRecord& record);

/// The files an application is read from.
struct ApplicationFileSet {
  std::vector<FileEntry> files;
  /// The filespec's directory, with its final '/' ("" for the current one).
  std::string directory;
};

struct ReadOptions {
  std::string encoding;                  // the code page; empty: the default
  std::vector<std::string> includeDirs;  // looked up in after the filespec's directory
  bool withNames = true;                 // the programs' names too
  bool withFiles = true;                 // every file of the set with its record
  bool rebuildable = false;              // keep what RebuildProgram needs
  SourceProvider sources;
};

/// Reads the application of the file set: the model of its programs (and
/// of the programs and procedure files they name, looked up on disk beside
/// them, letter case ignored), the databases and indexes of the set and of
/// the programs, the names bound to them, and (withFiles) every file with
/// what its reader finds.  Problems are in `problems`; after a Fatal one
/// nothing more is read.
Application ReadApplication(const ApplicationFileSet& set, const Configuration& config, const ReadOptions& options);

/// Reads the program at `path` again from `text` (held from now on in
/// place of the file) and rebuilds the application's model and data model
/// from it and the parts of the other programs already read: the same
/// application as reading the whole set again with that text would give.
/// When the text makes the application reach other program files than
/// before, the set is read again through the source provider.  False, and
/// nothing changed, for an application read without `rebuildable` or a
/// path that is no program of it.
bool RebuildProgram(Application& app, const std::string& path, std::string text);

}  // namespace vexo
