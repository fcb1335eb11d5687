#include "views/symbols.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <tuple>
#include <unordered_map>

#include "platform/files.h"

namespace vexo {

namespace {

const char* ClassName(NameClass what) {
  switch (what) {
    case NameClass::Variable: return "variable";
    case NameClass::Field: return "field";
    case NameClass::FieldOrVariable: return "field or variable";
  }
  return "variable";
}

std::string TableList(const std::vector<int>& tables, const DataModel& data) {
  std::string text;
  for (int t : tables) text += (text.empty() ? "" : ", ") + data.tables[static_cast<size_t>(t)].name;
  return text;
}

/// "Numeric 6,2" of a table's field.
std::string FieldType(const TableFile& table, const std::string& name) {
  int i = table.FieldNamed(name);
  if (i < 0) return {};
  const FieldRecord& f = table.record.fields[static_cast<size_t>(i)];
  std::string text = std::string(FieldTypeName(f.type, table.record.version)) + " " + std::to_string(f.width);
  if (f.decimals > 0) text += "," + std::to_string(f.decimals);
  return text;
}

/// How one use is written: ALIAS->NAME, with its declaration.
std::string Written(const NameUse& u) {
  std::string text;
  if (u.macro) text += '&';
  if (!u.alias.empty()) {
    text += u.alias.text();
    text += "->";
  }
  text += u.name.text();
  std::string_view declaration = DeclarationName(u.declaration);
  if (!declaration.empty()) {
    text += " (";
    text += declaration;
    text += ')';
  }
  return text;
}

std::string UseClass(const Model& model, const NameUse& u, const DataModel& data) {
  const std::vector<int>& tables = model.TablesOf(u);
  switch (u.what) {
    case NameClass::Variable: return "variable";
    case NameClass::Field:
      return tables.empty() ? "field (of no database of the set)" : "field of " + TableList(tables, data);
    case NameClass::FieldOrVariable: return "field or variable: " + TableList(tables, data);
  }
  return {};
}

std::string UseLine(const Model& model, const NameUse& u, const DataModel& data) {
  char head[32];
  std::snprintf(head, sizeof head, "%7u  %-9s ", static_cast<unsigned>(u.line), UseKindName(u.kind));
  std::string written = Written(u);
  if (written.size() < 24) written.resize(24, ' ');
  return std::string(head) + written + " " + UseClass(model, u, data);
}

void AppendNumber(std::string& out, uint32_t n) {
  char digits[16];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, n);
  (void)error;
  out.append(digits, end);
}

/// The uses of one name as a key: the name's key, what it is and its
/// databases (sorted), each as a number.
struct EntryKey {
  uint32_t name;
  NameClass what;
  uint32_t tables;
  bool operator==(const EntryKey& o) const { return name == o.name && what == o.what && tables == o.tables; }
};
struct EntryKeyHash {
  size_t operator()(const EntryKey& k) const {
    return (static_cast<size_t>(k.name) * 1000003u) ^ (static_cast<size_t>(k.tables) << 2) ^
           static_cast<size_t>(k.what);
  }
};

}  // namespace

std::vector<SymbolEntry> Symbols(const Model& model) {
  const NameTable& table = model.nameTable;
  // Each name's key (capitals, cut to the significant length) as a number,
  // found once a name; slot 0 is the empty name's.
  std::vector<uint32_t> keyOf(table.size() + 1, UINT32_MAX);
  std::vector<std::string> keys;
  std::unordered_map<std::string, uint32_t> keyIds;
  // Each list of databases, sorted, as a number: one list once.
  std::vector<uint32_t> sortedOf(model.tableLists.size(), UINT32_MAX);
  TableLists sorted;
  // The entries by key; sorted once at the end.
  std::unordered_map<EntryKey, size_t, EntryKeyHash> byKey;
  std::vector<SymbolEntry> list;
  std::vector<uint32_t> keyOfEntry;
  std::vector<uint8_t> declaredOf;  // each entry's declarations met, one bit each
  for (size_t i = 0; i < model.names.size(); ++i) {
    const NameUse& u = model.names[i];
    uint32_t& key = keyOf[u.name.empty() ? 0 : u.name.id() + 1];
    if (key == UINT32_MAX) {
      auto [it, added] =
          keyIds.try_emplace(NameKeyOf(u.name.text(), model.significantLength), static_cast<uint32_t>(keys.size()));
      if (added) keys.push_back(it->first);
      key = it->second;
    }
    uint32_t tables = 0;
    if (u.what != NameClass::Variable && u.tables != 0) {
      uint32_t& s = sortedOf[u.tables];
      if (s == UINT32_MAX) {
        std::vector<int> ordered = model.tableLists[u.tables];
        std::sort(ordered.begin(), ordered.end());
        s = sorted.Intern(ordered);
      }
      tables = s;
    }
    auto [it, added] = byKey.try_emplace(EntryKey{key, u.what, tables}, list.size());
    if (added) {
      list.emplace_back();
      keyOfEntry.push_back(key);
      declaredOf.push_back(0);
      SymbolEntry& e = list.back();
      e.name = u.name.text();
      e.what = u.what;
      e.tables = sorted[tables];
    }
    SymbolEntry& e = list[it->second];
    e.uses.push_back(static_cast<int>(i));
    if (u.kind == UseKind::Declared) {
      uint8_t bit = static_cast<uint8_t>(1u << static_cast<unsigned>(u.declaration));
      uint8_t& met = declaredOf[it->second];
      if (!(met & bit)) {
        met |= bit;
        e.declarations.emplace_back(DeclarationName(u.declaration));
      }
    }
  }
  // Alphabetical by name, then by what it is and its databases.
  std::vector<size_t> order(list.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const std::string& ka = keys[keyOfEntry[a]];
    const std::string& kb = keys[keyOfEntry[b]];
    if (ka != kb) return ka < kb;
    return std::tie(list[a].what, list[a].tables) < std::tie(list[b].what, list[b].tables);
  });
  std::vector<SymbolEntry> result;
  result.reserve(list.size());
  for (size_t k : order) result.push_back(std::move(list[k]));
  for (SymbolEntry& e : result) {
    if (e.what == NameClass::Variable) {
      bool assigned = false, read = false;
      for (int i : e.uses) {
        const NameUse& u = model.names[static_cast<size_t>(i)];
        if (u.kind == UseKind::Assigned || (u.kind == UseKind::Declared && u.declaration == Declaration::Parameter)) {
          assigned = true;
        }
        if (u.kind == UseKind::Read || u.kind == UseKind::Passed) read = true;
      }
      e.assignedNeverRead = assigned && !read;
      e.readNeverAssigned = read && !assigned;
    }
  }
  return result;
}

std::string SymbolDescription(const SymbolEntry& e, const DataModel& data) {
  switch (e.what) {
    case NameClass::Variable: {
      std::string kinds;
      for (const std::string& d : e.declarations) {
        if (d == "field") continue;
        kinds += (kinds.empty() ? "" : ", ") + d;
      }
      if (kinds == "parameter") return "parameter";
      return kinds.empty() ? "variable" : kinds + " variable";
    }
    case NameClass::Field: {
      std::string text;
      for (int t : e.tables) {
        const TableFile& table = data.tables[static_cast<size_t>(t)];
        text += (text.empty() ? "field of " : "; field of ") + table.name;
        std::string type = FieldType(table, e.name);
        if (!type.empty()) text += " (" + type + ")";
      }
      return text.empty() ? "field (of no database of the set)" : text;
    }
    case NameClass::FieldOrVariable: return "field or variable (" + TableList(e.tables, data) + ")";
  }
  return ClassName(e.what);
}

std::string SymbolsText(const Model& model, const DataModel& data) {
  static constexpr const char* kRows[] = {
      "    declared: ", "    assigned: ", "    read:     ", "    passed:   ", "    released: "};
  constexpr size_t kKinds = std::size(kRows);
  std::string out;
  // Each kind's places of one name ("MAIN.PRG 3, 9; MENU.PRG 4"), in one pass
  // over its uses.
  std::string places[kKinds];
  int fileOf[kKinds];
  uint32_t lineOf[kKinds];
  for (const SymbolEntry& e : Symbols(model)) {
    out += e.name;
    out += "  ";
    out += SymbolDescription(e, data);
    out += '\n';
    for (size_t k = 0; k < kKinds; ++k) {
      places[k].clear();
      fileOf[k] = -1;
      lineOf[k] = 0;
    }
    for (int i : e.uses) {
      const NameUse& u = model.names[static_cast<size_t>(i)];
      size_t k = static_cast<size_t>(u.kind);
      if (k >= kKinds || (u.file == fileOf[k] && u.line == lineOf[k])) continue;
      std::string& text = places[k];
      lineOf[k] = u.line;
      if (u.file != fileOf[k]) {
        if (!text.empty()) text += "; ";
        text += model.files[static_cast<size_t>(u.file)].name;
        text += ' ';
        fileOf[k] = u.file;
      } else {
        text += ", ";
      }
      AppendNumber(text, u.line);
    }
    for (size_t k = 0; k < kKinds; ++k) {
      if (places[k].empty()) continue;
      out += kRows[k];
      out += places[k];
      out += '\n';
    }
    if (e.assignedNeverRead) out += "    ! assigned, never read\n";
    if (e.readNeverAssigned) out += "    ! read, never assigned\n";
  }
  return out;
}

std::vector<std::string> SymbolsView(const Model& model, const DataModel& data) {
  std::string text = SymbolsText(model, data);
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::vector<std::string> UsesView(const Model& model, const DataModel& data, const std::string& wanted) {
  std::string name = wanted;
  std::string alias;
  size_t arrow = wanted.find("->");
  if (arrow != std::string::npos) {
    alias = UpperAscii(wanted.substr(0, arrow));
    name = wanted.substr(arrow + 2);
    if (alias == "MEMVAR") alias = "M";
  }
  const std::string key = NameKeyOf(name, model.significantLength);
  // Whether each name of the model has that key, found once a name; slot 0
  // is the empty name's.
  std::vector<int8_t> matches(model.nameTable.size() + 1, -1);
  // The database an alias stands for: as a USE gave it, else of that name.
  auto given = model.aliasTables.find(alias);
  const std::string aliasTable = given != model.aliasTables.end() ? given->second : alias;
  std::vector<int> uses;
  for (size_t i = 0; i < model.names.size(); ++i) {
    const NameUse& u = model.names[i];
    int8_t& match = matches[u.name.empty() ? 0 : u.name.id() + 1];
    if (match < 0) match = NameKeyOf(u.name.text(), model.significantLength) == key ? 1 : 0;
    if (!match) continue;
    if (alias == "M" && u.what != NameClass::Variable) continue;
    if (!alias.empty() && alias != "M" && alias != "FIELD" && u.alias.text() != alias) {
      // ALIAS->NAME: the uses of that alias, and the other uses of the
      // field of the database the alias stands for.
      bool ofTable = false;
      for (int t : model.TablesOf(u)) {
        if (data.tables[static_cast<size_t>(t)].base == aliasTable) ofTable = true;
      }
      if (!(u.what == NameClass::Field && ofTable)) continue;
    }
    if (alias == "FIELD" && u.what == NameClass::Variable) continue;
    uses.push_back(static_cast<int>(i));
  }
  std::vector<std::string> lines;
  if (uses.empty()) return lines;
  // The fields first: each database that has a field of that name.
  std::vector<int> tables;
  for (int i : uses) {
    const NameUse& u = model.names[static_cast<size_t>(i)];
    if (u.what == NameClass::Variable) continue;
    for (int t : model.TablesOf(u)) {
      if (std::find(tables.begin(), tables.end(), t) == tables.end()) tables.push_back(t);
    }
  }
  std::sort(tables.begin(), tables.end());
  lines.push_back(UpperAscii(wanted));
  for (int t : tables) {
    const TableFile& table = data.tables[static_cast<size_t>(t)];
    lines.push_back("  field of " + table.name + ": " + FieldType(table, name));
  }
  int file = -1;
  for (int i : uses) {
    const NameUse& u = model.names[static_cast<size_t>(i)];
    if (u.file != file) {
      lines.push_back(model.files[static_cast<size_t>(u.file)].name);
      file = u.file;
    }
    lines.push_back(UseLine(model, u, data));
  }
  return lines;
}

}  // namespace vexo
