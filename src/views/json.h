// The whole application as one JSON document: the run, every file of the
// set with its kind, and what the readers and the model found in each.
// Texts of users' files are converted to UTF-8 from the application's code
// page; the order is the file set's, then line order.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/records.h"
#include "model/model.h"
#include "model/tables.h"
#include "platform/encoding.h"
#include "screen/screen.h"
#include "views/file_facts.h"

namespace vexo {

/// The version of the document's layout; it changes when a field changes
/// meaning.
inline constexpr int kJsonSchemaVersion = 1;

struct JsonRunFacts {
  std::string version;        // VEXO's
  std::string dialect;        // the configuration's dialect
  std::string configuration;  // the file it was read from
  std::string directory;      // the filespec's directory
  std::string encoding;       // the code page of users' texts
};

using JsonFileFacts = FileFacts;
using JsonTable = IndexTable;

class JsonDocument {
 public:
  JsonDocument(const CodePage& codePage, const JsonRunFacts& run);
  ~JsonDocument();
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;

  void AddFile(const JsonFileFacts& file);
  /// A program file of the model (file index `file`) with its heading.
  void AddProgram(const std::string& path, const Model& model, int file, const std::vector<std::string>& heading);
  void AddDatabase(const std::string& path, const DatabaseRecord& r);
  void AddIndex(const std::string& path, const IndexRecord& r, const JsonTable& table);
  /// An MDX file; `tables` holds each tag's table.
  void AddMultipleIndex(const std::string& path, const MdxRecord& r, const std::vector<JsonTable>& tables);
  void AddMemoryFile(const std::string& path, const MemoryRecord& r);
  void AddReportForm(const std::string& path, const ReportFormRecord& r);
  void AddLabelForm(const std::string& path, const LabelFormRecord& r);
  void AddView(const std::string& path, const ViewRecord& r);
  void AddScreen(const std::string& path, const ScreenRecord& r);
  void AddProblem(const std::string& path, const std::string& problem);
  /// Every name of the model (its names bound) with its uses.
  void AddSymbols(const Model& model, const DataModel& data);

  /// The document, indented, ending with a line end.
  std::string Text() const;
  /// The same, piece by piece.
  void Write(const std::function<void(std::string_view)>& sink) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// The text of a file name: as it is when it is valid UTF-8, else from the
/// code page.
std::string FileNameText(const std::string& name, const CodePage& codePage);

}  // namespace vexo
