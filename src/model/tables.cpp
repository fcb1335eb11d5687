#include "model/tables.h"

#include <unordered_set>

#include "model/key_expression.h"
#include "platform/files.h"

namespace vexo {

namespace {

/// NAME of "DIR/NAME.EXT" in capitals.
std::string BaseOf(const std::string& name) {
  size_t slash = name.rfind('/');
  std::string base, ext;
  SplitName(slash == std::string::npos ? name : name.substr(slash + 1), base, ext);
  return UpperAscii(base);
}

/// The directory of a path on disk, with its final '/' (or empty).
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void AddProblems(DataModel& data, const std::string& name, const std::vector<std::string>& problems) {
  for (const std::string& p : problems) data.problems.emplace_back(name, p);
}

std::string NameList(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

/// What the rule looks up, made once: the tables that have each field
/// name, each table's directory, and the (index, table) pairs the programs
/// open.
struct Lookup {
  std::vector<std::unordered_set<std::string>> fields;
  std::unordered_map<std::string, std::vector<int>> tablesWith;
  std::vector<std::string> directories;
  // Each pair is one string, so index NAMEIX opened with table CUST is held as NAMEIX, a line
  // feed, CUST. AssignSingle has to join its pairs the same way to find them.
  std::unordered_set<std::string> opened;

  explicit Lookup(const DataModel& data) {
    for (size_t t = 0; t < data.tables.size(); ++t) {
      std::unordered_set<std::string> names;
      for (const FieldRecord& f : data.tables[t].record.fields) {
        std::string name = UpperAscii(f.name);
        if (names.insert(name).second) tablesWith[name].push_back(static_cast<int>(t));
      }
      fields.push_back(std::move(names));
      directories.push_back(DirectoryOf(data.tables[t].path));
    }
    for (const auto& [index, table] : data.openedWith) {
      std::string pair = index;
      pair += '\n';
      pair += table;
      opened.insert(std::move(pair));
    }
  }

  /// The tables whose fields cover every name, in the set's order: those
  /// of the name with the fewest tables, each checked for the others.
  std::vector<int> Covering(const std::vector<std::string>& names) const {
    const std::vector<int>* fewest = nullptr;
    for (const std::string& n : names) {
      auto it = tablesWith.find(n);
      if (it == tablesWith.end()) return {};
      if (!fewest || it->second.size() < fewest->size()) fewest = &it->second;
    }
    std::vector<int> covering;
    if (!fewest) return covering;
    for (int t : *fewest) {
      bool all = true;
      for (const std::string& n : names) all = all && fields[static_cast<size_t>(t)].count(n) != 0;
      if (all) covering.push_back(t);
    }
    return covering;
  }
};

/// The one table of `tables` that `accept` takes, or -1 (none, or more
/// than one).
template <typename Accept>
int OnlyOne(const std::vector<int>& tables, Accept&& accept) {
  int found = -1;
  for (int t : tables) {
    if (!accept(t)) continue;
    if (found >= 0) return -1;
    found = t;
  }
  return found;
}

/// A single-key index: among the tables whose fields cover its key's
/// fields, the one of its own base name in its own directory; else the
/// only one of its own directory; else the only one the programs open it
/// with; else the first of its own base name; else the only one of the
/// set.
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
  const std::vector<int> covering = lookup.Covering(names);
  const std::string dir = DirectoryOf(index.path);
  auto table = [&](int t) -> const TableFile& { return data.tables[static_cast<size_t>(t)]; };
  auto ownDirectory = [&](int t) { return lookup.directories[static_cast<size_t>(t)] == dir; };
  for (int t : covering) {
    if (ownDirectory(t) && table(t).base == index.base) {
      index.table = t;
      return;
    }
  }
  int found = OnlyOne(covering, ownDirectory);
  if (found < 0) {
    found = OnlyOne(covering, [&](int t) { return lookup.opened.count(index.path + '\n' + table(t).path) != 0; });
  }
  if (found < 0) {
    for (int t : covering) {
      if (table(t).base == index.base) {
        found = t;
        break;
      }
    }
  }
  if (found < 0 && covering.size() == 1) found = covering.front();
  if (found >= 0) {
    index.table = found;
  } else if (covering.empty()) {
    index.why = "no database of the set has every field of its key (" + NameList(names) + ")";
  } else {
    std::vector<std::string> tables;
    tables.reserve(covering.size());
    for (int t : covering) tables.push_back(table(t).name);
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
    index.table = -1;
    if (!index.multiple) {
      index.why.clear();
      AssignSingle(data, lookup, index);
      continue;
    }
    const std::string& named = index.database;
    index.why.clear();
    // The table of that name in the file's own directory first.
    const std::string dir = DirectoryOf(index.path);
    for (const std::string& wanted : {named, index.base}) {
      for (size_t t = 0; t < data.tables.size() && index.table < 0; ++t) {
        if (!wanted.empty() && data.tables[t].base == wanted && lookup.directories[t] == dir) {
          index.table = static_cast<int>(t);
        }
      }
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
