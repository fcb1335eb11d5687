// What a rebuildable reading keeps: the inputs, each program's part of the
// model as its text alone gives it, and the data files' records.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/application.h"
#include "model/link_scripts.h"
#include "run/configuration.h"

namespace vexo {

/// One program as reading it found it.
struct ProgramRead {
  Model part;                 // its own model, file 0, without its uses:
  std::vector<NameUse> uses;  // they name the entries of the model's table
  /// The references (into the part) whose names were found as program
  /// files, with the paths, and those that lead out of the application.
  std::vector<std::pair<size_t, std::string>> foundAs;
  std::vector<std::pair<size_t, std::string>> outside;
  /// The program files its names reach, each once, in the order met.
  std::vector<std::string> reaches;
};

/// A data file as it was read: nothing for one that could not be read.
using DataFileRecord = std::variant<std::monostate, DatabaseRecord, IndexRecord, MdxRecord>;

struct RebuildState {
  ApplicationFileSet set;
  Configuration config;
  ReadOptions options;
  DirectoryNames disk;
  std::vector<ProgramRead> programs;    // by model file
  std::vector<std::string> shownNames;  // by model file
  /// The application's directories, where an #include is looked for.
  std::vector<std::string> directories;
  std::vector<std::string> unreadable;                          // the programs that could not be read, in the order met
  std::vector<std::pair<std::string, LinkScriptText>> scripts;  // shown name, script
  std::map<std::string, DataFileRecord> dataFiles;              // by path
  /// What reading the data model met.
  std::vector<ReadProblem> dataProblems;
};

/// The names of a program's part looked up on disk from its directory:
/// its foundAs, outside and reaches, as reading the set finds them.
void FindNamesOf(const Configuration& cfg, DirectoryNames& disk, ProgramRead& program);

/// Every file of the set with its record (problems and the count of files
/// read into `app`), then the programs and data files the programs reach
/// beside them.
void ReadFilesOfTheSet(Application& app, const ApplicationFileSet& set, const Configuration& cfg,
                       const SourceProvider& sources, DirectoryNames& disk);

/// The model of the kept parts, as ReadProgramsModel builds it (its
/// problems, the names outside the application, into `problems`), in
/// place of `old`, whose name table the parts' uses name.
Model AssembleModel(RebuildState& state, std::vector<ReadProblem>& problems, Model&& old);

}  // namespace vexo
