#include "driver/json_run.h"

#include "config/config.h"
#include "driver/application.h"
#include "driver/model_set.h"
#include "views/json.h"

namespace vexo {

namespace {

/// The calls of each program file to routines defined nowhere (its
/// problems), by the model's file.
std::vector<std::vector<const Reference*>> UnresolvedCallsByFile(const Model& model) {
  std::vector<std::vector<const Reference*>> of(model.files.size());
  for (const Reference& r : model.references) {
    if (IsUnresolvedCall(r) && r.file >= 0) of[static_cast<size_t>(r.file)].push_back(&r);
  }
  return of;
}

}  // namespace

void RunJsonDocument(RunContext& rc) {
  RequireDocumentOutput(rc, "--json");
  Application app = ReadApplication(rc);
  const Configuration& cfg = rc.config;
  const std::string& base = app.base;
  JsonDocument doc(*app.codePage,
                   JsonRunFacts{VEXO_VERSION, cfg.DialectName, cfg.Path, base.empty() ? "./" : base, app.encoding});
  const std::vector<std::vector<const Reference*>> unresolved = UnresolvedCallsByFile(app.model);
  for (const ApplicationFile& f : app.files) {
    const std::string& path = f.facts.path;
    if (!f.inSet) {
      // The document holds the programs the set's programs call; the data
      // files they open are known by the programs' references.
      if (f.modelFile >= 0) doc.AddProgram(path, app.model, f.modelFile, f.heading);
      continue;
    }
    doc.AddFile(f.facts);
    if (!f.readable) {
      doc.AddProblem(path, "the file cannot be read");
      continue;
    }
    if (f.facts.kind == "program") {
      if (f.modelFile >= 0) {
        doc.AddProgram(path, app.model, f.modelFile, f.heading);
        for (const Reference* r : unresolved[static_cast<size_t>(f.modelFile)]) {
          doc.AddProblem(path, "line " + std::to_string(r->line) + ": " + r->target + " is called but defined nowhere");
        }
      }
      continue;
    }
    if (const std::vector<std::string>* problems = RecordProblems(f.record)) {
      for (const std::string& p : *problems) doc.AddProblem(path, p);
    }
    std::visit(
        [&](const auto& r) {
          using T = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<T, DatabaseRecord>) {
            doc.AddDatabase(path, r);
          } else if constexpr (std::is_same_v<T, IndexRecord>) {
            doc.AddIndex(path, r, f.tables.empty() ? IndexTable{} : f.tables.front());
          } else if constexpr (std::is_same_v<T, MdxRecord>) {
            doc.AddMultipleIndex(path, r, f.tables);
          } else if constexpr (std::is_same_v<T, MemoryRecord>) {
            doc.AddMemoryFile(path, r);
          } else if constexpr (std::is_same_v<T, ReportFormRecord>) {
            doc.AddReportForm(path, r);
          } else if constexpr (std::is_same_v<T, LabelFormRecord>) {
            doc.AddLabelForm(path, r);
          } else if constexpr (std::is_same_v<T, ViewRecord>) {
            doc.AddView(path, r);
          } else if constexpr (std::is_same_v<T, ScreenRecord>) {
            doc.AddScreen(path, r);
          }
        },
        f.record);
  }
  doc.AddSymbols(app.model, app.data);
  doc.Write([&rc](std::string_view piece) { Emit(rc, piece); });
}

}  // namespace vexo
