// The whole application as the documents see it: the model of its
// programs, its data model, and every file of the set with its kind and
// what its reader found.  The JSON document and the HTML site render it.
#pragma once
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "datafiles/records.h"
#include "model/model.h"
#include "model/tables.h"
#include "platform/encoding.h"
#include "screen/screen.h"
#include "views/file_facts.h"

namespace vexo {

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
};

/// The problems of a file's record (none for a program or a screen format).
const std::vector<std::string>* RecordProblems(const FileRecord& record);

}  // namespace vexo
