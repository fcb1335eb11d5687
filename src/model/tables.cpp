/*
 * Collects the databases and index files the readers found and decides which database each index
 * belongs to. The Add functions append to the DataModel and copy each record's problems under the
 * file's name. AssignIndexTables then works on what has been collected, so it has to run after the
 * tables, the indexes and openedWith are filled. An index refers to its table by position in
 * DataModel::tables, so that list must not be reordered afterwards.
 */
#include "model/tables.h"

#include <unordered_set>

#include "model/key_expression.h"
#include "platform/files.h"

namespace vexo {

namespace {

std::string BaseOf(const std::string& name) {
  std::string base, ext;
  SplitName(name, base, ext);
  return UpperAscii(base);
}

void AddProblems(DataModel& data, const std::string& name, const std::vector<std::string>& problems) {
  for (const std::string& p : problems) data.problems.emplace_back(name, p);
}

std::string NameList(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

/// What the rule looks up, made once: each table's field names, and the
/// (index, table) pairs the programs open.
struct Lookup {
  // Parallel to DataModel::tables: entry t holds the field names of table t in capitals.
  std::vector<std::unordered_set<std::string>> fields;
  // Each pair is one string, so index NAMEIX opened with table CUST is held as NAMEIX, a line
  // feed, CUST. AssignSingle has to join its pairs the same way to find them.
  std::unordered_set<std::string> opened;

  explicit Lookup(const DataModel& data) {
    for (const TableFile& t : data.tables) {
      std::unordered_set<std::string> names;
      for (const FieldRecord& f : t.record.fields) names.insert(UpperAscii(f.name));
      fields.push_back(std::move(names));
    }
    for (const auto& [index, table] : data.openedWith) {
      std::string pair = index;
      pair += '\n';
      pair += table;
      opened.insert(std::move(pair));
    }
  }

  // An empty list counts as covered by any table, which is why AssignSingle turns away a key
  // without fields before it asks.
  bool Covers(size_t table, const std::vector<std::string>& names) const {
    for (const std::string& n : names) {
      if (fields[table].count(n) == 0) return false;
    }
    return true;
  }
};

// Expects index.table to be -1 and index.why to be empty on entry; each path then sets exactly one
// of the two.
void AssignSingle(const DataModel& data, const Lookup& lookup, IndexOfTable& index) {
  KeyParse parsed = ParseKeyExpression(index.key);
  if (!parsed.ok) {
    index.why = "its key expression cannot be read (" + parsed.error + ")";
    return;
  }
  std::vector<std::string> names = KeyFieldNames(parsed.root);
  if (names.empty()) {
    index.why = "its key names no field";
    return;
  }
  std::vector<int> covering;
  for (size_t t = 0; t < data.tables.size(); ++t) {
    const TableFile& table = data.tables[t];
    if (!lookup.Covers(t, names)) continue;
    // The index's own base name wins at once, even when earlier tables already cover the key.
    if (table.base == index.base) {
      index.table = static_cast<int>(t);
      return;
    }
    covering.push_back(static_cast<int>(t));
  }
  std::vector<int> opened;
  for (int t : covering) {
    if (lookup.opened.count(index.base + '\n' + data.tables[static_cast<size_t>(t)].base)) opened.push_back(t);
  }
  // If A and B both cover the key and the programs open the index with B only, B is chosen. If
  // they open it with both, neither count is 1 and the last branch reports the tie.
  if (opened.size() == 1) {
    index.table = opened.front();
  } else if (covering.size() == 1) {
    index.table = covering.front();
  } else if (covering.empty()) {
    index.why = "no database of the set has every field of its key (" + NameList(names) + ")";
  } else {
    std::vector<std::string> tables;
    tables.reserve(covering.size());
    for (int t : covering) tables.push_back(data.tables[static_cast<size_t>(t)].name);
    index.why = "several databases of the set have every field of its key: " + NameList(tables);
  }
}

}  // namespace

// Returns the first match when two fields differ only in letter case.
int TableFile::FieldNamed(const std::string& wanted) const {
  std::string upper = UpperAscii(wanted);
  for (size_t i = 0; i < record.fields.size(); ++i) {
    if (UpperAscii(record.fields[i].name) == upper) return static_cast<int>(i);
  }
  return -1;
}

void AddTable(DataModel& data, const std::string& path, const std::string& name, DatabaseRecord record) {
  // The problems are copied before the record is moved into the table below.
  AddProblems(data, name, record.problems);
  data.tables.push_back(TableFile{path, name, BaseOf(name), std::move(record)});
}

void AddIndex(DataModel& data, const std::string& path, const std::string& name, const IndexRecord& record) {
  AddProblems(data, name, record.problems);
  IndexOfTable index;
  index.path = path;
  index.name = name;
  index.base = BaseOf(name);
  index.kind = record.kind;
  index.key = record.key;
  index.forCondition = record.forCondition;
  index.unique = record.unique;
  index.descending = record.descending;
  data.indexes.push_back(std::move(index));
}

void AddMultipleIndex(DataModel& data, const std::string& path, const std::string& name, const MdxRecord& record) {
  AddProblems(data, name, record.problems);
  // Each tag becomes an index of its own with the same path, name and base; a file without tags
  // adds only its problems.
  for (const MdxTagRecord& tag : record.tags) {
    IndexOfTable index;
    index.path = path;
    index.name = name;
    index.base = BaseOf(name);
    index.tag = tag.name;
    index.multiple = true;
    index.key = tag.key;
    index.unique = tag.unique;
    index.descending = tag.descending;
    index.database = BaseOf(record.database);
    data.indexes.push_back(std::move(index));
  }
}

void AssignIndexTables(DataModel& data) {
  const Lookup lookup(data);
  for (IndexOfTable& index : data.indexes) {
    // Results of an earlier run are cleared first, so the rule can be run again after more files
    // are added.
    index.table = -1;
    if (!index.multiple) {
      index.why.clear();
      AssignSingle(data, lookup, index);
      continue;
    }
    const std::string& named = index.database;
    index.why.clear();
    // The header's name is tried on all tables before the file's own base name. The key's fields
    // are not checked here, and of two tables with the same base the earlier one is taken.
    for (const std::string& wanted : {named, index.base}) {
      for (size_t t = 0; t < data.tables.size() && index.table < 0; ++t) {
        if (!wanted.empty() && data.tables[t].base == wanted) index.table = static_cast<int>(t);
      }
      if (index.table >= 0) break;
    }
    if (index.table < 0) {
      index.why = "its database " + (named.empty() ? index.base : named) + " is not in the set";
    }
  }
}

}  // namespace vexo
