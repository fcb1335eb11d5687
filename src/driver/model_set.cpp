#include "driver/model_set.h"

#include "app/file_set.h"
#include "run/status.h"

namespace vexo {

ApplicationFileSet FileSetOfTheRun(const RunContext& rc) {
  return ApplicationFileSet{rc.FileSet, rc.FilespecDirectory};
}

ReadOptions ReadOptionsOfTheRun(const RunContext& rc) {
  ReadOptions options;
  options.encoding = rc.opt.encoding;
  options.includeDirs = rc.opt.includeDirs;
  return options;
}

void TellReadProblems(RunContext& rc, const std::vector<ReadProblem>& problems) {
  for (const ReadProblem& p : problems) {
    switch (p.kind) {
      case ReadProblem::Kind::Unreadable: ReportUnreadable(rc, p.path); break;
      case ReadProblem::Kind::Notice: ErrorPrintf(rc, "%s\n", p.text.c_str()); break;
      case ReadProblem::Kind::Fatal: ViewError(rc, p.text);
    }
  }
}

[[noreturn]] void ViewError(RunContext& rc, const std::string& message) {
  ErrorPrintf(rc, "vexo: %s\n", message.c_str());
  EndRun(kStatusError);
}

Model ModelOfTheSet(RunContext& rc, std::vector<std::string>& otherFiles, DirectoryNames& disk, bool withNames) {
  const ApplicationFileSet set = FileSetOfTheRun(rc);
  const ReadOptions options = ReadOptionsOfTheRun(rc);
  SetReading reading(set, rc.config, options, disk);
  Model model = ReadProgramsModel(reading, withNames);
  TellReadProblems(rc, reading.problems);
  otherFiles.insert(otherFiles.end(), reading.otherFiles.begin(), reading.otherFiles.end());
  return model;
}

DataModel DataModelOfTheSet(RunContext& rc, DirectoryNames& disk, const Model* programs) {
  const ApplicationFileSet set = FileSetOfTheRun(rc);
  const ReadOptions options = ReadOptionsOfTheRun(rc);
  SetReading reading(set, rc.config, options, disk);
  DataModel data = ReadDataModel(reading, programs);
  TellReadProblems(rc, reading.problems);
  return data;
}

Application ReadApplicationOfTheRun(RunContext& rc) {
  Application app = ReadApplication(FileSetOfTheRun(rc), rc.config, ReadOptionsOfTheRun(rc));
  TellReadProblems(rc, app.problems);
  rc.FilesProcessed += app.filesRead;
  return app;
}

void RequireDocumentOutput(RunContext& rc, const char* option) {
  if (rc.ToPrinter) ViewError(rc, std::string(option) + " writes a document: P is not taken with it");
  if (rc.ownedOutput) {
    // A document goes into a new or empty file, never after other text.
    auto stamp = rc.ownedOutput->Stamp();
    if (stamp && stamp->regular && stamp->size > 0) {
      ViewError(rc, rc.reportFileName + ": a document is written only into a new or empty file");
    }
  }
}

}  // namespace vexo
