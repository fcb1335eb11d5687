// The data side of the application: its databases and index files as their
// readers found them, and the one rule that gives every index its table.
// The SQL schema (and the other documents) read it.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/records.h"

namespace vexo {

struct TableFile {
  std::string path;  // as on disk
  std::string name;  // NAME.EXT in capitals
  std::string base;  // NAME in capitals
  DatabaseRecord record;
  /// The index of the field named `name` (letter case ignored), or -1.
  int FieldNamed(const std::string& name) const;
};

/// One index of the application: a single-key index file, or one tag of a
/// multiple index file.
struct IndexOfTable {
  std::string path;  // the index file as on disk
  std::string name;  // NAME.EXT in capitals
  std::string base;
  std::string tag;  // the tag's name for an MDX tag, else empty
  IndexKind kind = IndexKind::Dbase;
  bool multiple = false;  // a tag of an MDX file
  std::string database;   // the base of the table an MDX header names, in capitals
  std::string key;
  std::string forCondition;
  bool unique = false;
  bool descending = false;
  int table = -1;   // into DataModel::tables, -1 when none is found
  std::string why;  // when table is -1: why no table was given
};

struct DataModel {
  std::vector<TableFile> tables;
  std::vector<IndexOfTable> indexes;
  /// (index, table) paths as on disk: the programs open the index with
  /// that table (USE table INDEX index, or SET INDEX TO or INDEX ON
  /// ... TO index after USE table in the same routine).
  std::vector<std::pair<std::string, std::string>> openedWith;
  /// The database each USE of a program was found as: (file, line) of the
  /// USE in the model, and the database's path as on disk.
  std::map<std::pair<int, uint32_t>, std::string> usedAt;
  /// The problems of every file read, each with the file's name.
  std::vector<std::pair<std::string, std::string>> problems;
};

/// Adds a database, a single-key index or a multiple index file.
void AddTable(DataModel& data, const std::string& path, const std::string& name, DatabaseRecord record);
void AddIndex(DataModel& data, const std::string& path, const std::string& name, const IndexRecord& record);
void AddMultipleIndex(DataModel& data, const std::string& path, const std::string& name, const MdxRecord& record);

/// Gives every index its table.  A tag of a multiple index belongs to the
/// table its header names, else to the table of the file's own base name
/// (one of its own directory first).  A single-key index belongs, among
/// the tables whose fields cover every field the key names, to the one of
/// its own base name in its own directory; else to the only one of its own
/// directory; else to the only one the programs open it with; else to the
/// first of its own base name; else to the only one of the set; else to
/// none, and `why` says why.
void AssignIndexTables(DataModel& data);

}  // namespace vexo
