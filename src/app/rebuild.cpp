// One program read again from new text: its part of the model replaced,
// the model put together again from the parts and its calls resolved anew,
// the data model found again from the programs' names (the data files'
// records kept), and the names bound again.
#include "app/file_set.h"
#include "app/rebuild_state.h"
#include "model/names.h"
#include "platform/files.h"

namespace vexo {

namespace {

/// What the data model takes from a program: its USE and INDEX names, each
/// with its line, the routine it stands in (counted in the file) and
/// whether it leads out of the application.
std::vector<std::string> DataNamesOf(const ProgramRead& program) {
  const Model& part = program.part;
  std::vector<bool> outside(part.references.size(), false);
  for (const auto& [ref, leadsTo] : program.outside) outside[ref] = true;
  std::vector<std::string> names;
  for (size_t i = 0; i < part.references.size(); ++i) {
    const Reference& r = part.references[i];
    if (r.kind != ReferenceKind::Use && r.kind != ReferenceKind::Index) continue;
    names.push_back(std::to_string(static_cast<int>(r.kind)) + " " + std::to_string(r.line) + " " +
                    std::to_string(r.from) + (r.macro ? " &" : " ") + (outside[i] ? "> " : "  ") + r.target);
  }
  return names;
}

}  // namespace

bool RebuildProgram(Application& app, const std::string& path, std::string text) {
  if (!app.rebuild) return false;
  RebuildState& state = *app.rebuild;
  size_t file = 0;
  while (file < state.programs.size() && state.programs[file].part.files.front().path != path) ++file;
  if (file == state.programs.size()) return false;
  state.options.sources.Hold(path, std::move(text));
  std::unique_ptr<InputFile> in = state.options.sources.OpenText(path);
  ProgramRead fresh;
  fresh.part = ReadProgramPart(state.config, state.programs[file].part.files.front(), *in, state.options.withNames);
  FindNamesOf(state.config, state.disk, fresh);
  if (fresh.reaches != state.programs[file].reaches) {
    // Other program files are part of the application now (or no longer):
    // which, and in what order, only reading the set again tells.
    Application again = ReadApplication(state.set, state.config, state.options);
    app = std::move(again);
    return true;
  }
  // The data model is found from the programs' USE and INDEX names: the
  // same names at the same places find the same.
  const bool sameData = DataNamesOf(fresh) == DataNamesOf(state.programs[file]);
  // The parts' uses name the entries of the model's table: it goes on
  // into the new model (with the names of the old text too, which no use
  // names any longer).
  fresh.uses = MoveNamesInto(fresh.part, app.model.nameTable);
  state.programs[file] = std::move(fresh);
  std::vector<ReadProblem> problems;
  Model model = AssembleModel(state, problems, std::move(app.model));
  if (!sameData) {
    SetReading reading(state.set, state.config, state.options, state.disk);
    reading.keep = &state;
    app.data = ReadDataModel(reading, &model);
    state.dataProblems = std::move(reading.problems);
  }
  problems.insert(problems.end(), state.dataProblems.begin(), state.dataProblems.end());
  BindNames(model, app.data);
  app.model = std::move(model);
  app.problems = std::move(problems);
  app.base = state.set.directory;
  app.filesRead = 0;
  if (state.options.withFiles) ReadFilesOfTheSet(app, state.set, state.config, state.options.sources, state.disk);
  return true;
}

}  // namespace vexo
