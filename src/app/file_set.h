// The file set of a model reading: the set's programs and the programs they
// call, the databases and indexes of the set and of the programs, all looked
// up on disk beside them with letter case ignored.
#pragma once
#include <string>
#include <vector>

#include "app/application.h"
#include "model/model.h"
#include "model/tables.h"

namespace vexo {

/// One reading of an application's files: what it reads and what it met.
struct SetReading {
  SetReading(const ApplicationFileSet& set_, const Configuration& config_, const ReadOptions& options_,
             DirectoryNames& disk_)
      : set(set_), config(config_), options(options_), disk(disk_) {}
  const ApplicationFileSet& set;
  const Configuration& config;
  const ReadOptions& options;
  DirectoryNames& disk;
  std::vector<ReadProblem> problems;
  /// The set's files of the other known kinds (NAME.EXT).
  std::vector<std::string> otherFiles;
  /// A Fatal problem was met: nothing more is read.
  bool failed = false;
  /// Where the parts of the programs are kept for a rebuild (or null).
  RebuildState* keep = nullptr;
};

/// The longest directory that holds every file of the set (with its final
/// '/', or empty).
std::string CommonDirectory(const std::vector<FileEntry>& set);

/// The model of the set's program files; the programs and procedure files
/// they name are looked for beside them (letter case ignored, as the tree
/// chart does), then in the application's directories, and read too.
/// `withNames` reads the names of the programs too.
Model ReadProgramsModel(SetReading& reading, bool withNames);

/// The databases and index files of the set, and those the set's programs
/// open (USE, INDEX, and the production MDX beside a database), found on
/// disk beside them with letter case ignored; every index given its table.
/// `programs` is the model of the set's programs when it is built already.
DataModel ReadDataModel(SetReading& reading, const Model* programs);

}  // namespace vexo
