// One program read again from new text: its part of the model replaced,
// the model put together again from the parts and its calls resolved anew,
// the data model found again from the programs' names (the data files'
// records kept), and the names bound again.
#include "app/file_set.h"
#include "app/rebuild_state.h"
#include "model/names.h"
#include "platform/files.h"

namespace vexo {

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
  // The parts' uses name the entries of the model's table: it goes on
  // into the new model (with the names of the old text too, which no use
  // names any longer).
  NameTable names = std::move(app.model.nameTable);
  MoveNamesInto(fresh.part, names);
  state.programs[file] = std::move(fresh);
  std::vector<ReadProblem> problems;
  Model model = AssembleModel(state, problems, std::move(names));
  SetReading reading(state.set, state.config, state.options, state.disk);
  reading.keep = &state;
  DataModel data = ReadDataModel(reading, &model);
  problems.insert(problems.end(), reading.problems.begin(), reading.problems.end());
  BindNames(model, data);
  app.model = std::move(model);
  app.data = std::move(data);
  app.problems = std::move(problems);
  app.base = state.set.directory;
  app.filesRead = 0;
  if (state.options.withFiles) ReadFilesOfTheSet(app, state.set, state.config, state.options.sources, state.disk);
  return true;
}

}  // namespace vexo
