#include "views/symbols.h"

#include <algorithm>
#include <cstdio>
#include <map>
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
  std::string text = u.alias.empty() ? u.name : u.alias + "->" + u.name;
  if (u.macro) text = "&" + text;
  if (!u.declaration.empty()) text += " (" + std::string(u.declaration) + ")";
  return text;
}

std::string UseClass(const NameUse& u, const DataModel& data) {
  switch (u.what) {
    case NameClass::Variable: return "variable";
    case NameClass::Field:
      return u.tables.empty() ? "field (of no database of the set)" : "field of " + TableList(u.tables, data);
    case NameClass::FieldOrVariable: return "field or variable: " + TableList(u.tables, data);
  }
  return {};
}

std::string UseLine(const NameUse& u, const DataModel& data) {
  char head[32];
  std::snprintf(head, sizeof head, "%7u  %-9s ", static_cast<unsigned>(u.line), UseKindName(u.kind));
  std::string written = Written(u);
  if (written.size() < 24) written.resize(24, ' ');
  return std::string(head) + written + " " + UseClass(u, data);
}

/// "MAIN.PRG 3, 9; MENU.PRG 4" of the uses of one kind.
std::string Places(const Model& model, const std::vector<int>& uses, UseKind kind) {
  std::string text;
  int file = -1;
  uint32_t line = 0;
  for (int i : uses) {
    const NameUse& u = model.names[static_cast<size_t>(i)];
    if (u.kind != kind || (u.file == file && u.line == line)) continue;
    line = u.line;
    if (u.file != file) {
      if (!text.empty()) text += "; ";
      text += model.files[static_cast<size_t>(u.file)].name + " ";
      file = u.file;
    } else {
      text += ", ";
    }
    text += std::to_string(u.line);
  }
  return text;
}

}  // namespace

std::vector<SymbolEntry> Symbols(const Model& model) {
  // The entries by name, meaning and databases, found through a hash of
  // that key; sorted once at the end.
  std::vector<SymbolEntry> list;
  std::vector<std::string> names;  // each entry's name key
  std::unordered_map<std::string, size_t> byKey;
  std::string key;
  for (size_t i = 0; i < model.names.size(); ++i) {
    const NameUse& u = model.names[i];
    std::vector<int> tables = u.what == NameClass::Variable ? std::vector<int>{} : u.tables;
    std::sort(tables.begin(), tables.end());
    std::string nameKey = NameKeyOf(u.name, model.significantLength);
    key = nameKey;
    key += '\n';
    key += static_cast<char>('0' + static_cast<int>(u.what));
    for (int t : tables) key += ',' + std::to_string(t);
    auto [it, added] = byKey.try_emplace(key, list.size());
    if (added) {
      list.emplace_back();
      names.push_back(nameKey);
      SymbolEntry& e = list.back();
      e.name = u.name;
      e.what = u.what;
      e.tables = tables;
    }
    SymbolEntry& e = list[it->second];
    e.uses.push_back(static_cast<int>(i));
    if (u.kind == UseKind::Declared &&
        std::find(e.declarations.begin(), e.declarations.end(), u.declaration) == e.declarations.end()) {
      e.declarations.emplace_back(u.declaration);
    }
  }
  // Alphabetical by name, then by what it is and its databases.
  std::vector<size_t> order(list.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::tie(names[a], list[a].what, list[a].tables) < std::tie(names[b], list[b].what, list[b].tables);
  });
  std::vector<SymbolEntry> sorted;
  sorted.reserve(list.size());
  for (size_t k : order) sorted.push_back(std::move(list[k]));
  for (SymbolEntry& e : sorted) {
    if (e.what == NameClass::Variable) {
      bool assigned = false, read = false;
      for (int i : e.uses) {
        const NameUse& u = model.names[static_cast<size_t>(i)];
        if (u.kind == UseKind::Assigned || (u.kind == UseKind::Declared && u.declaration == "parameter")) {
          assigned = true;
        }
        if (u.kind == UseKind::Read || u.kind == UseKind::Passed) read = true;
      }
      e.assignedNeverRead = assigned && !read;
      e.readNeverAssigned = read && !assigned;
    }
  }
  return sorted;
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

std::vector<std::string> SymbolsView(const Model& model, const DataModel& data) {
  std::vector<std::string> lines;
  for (const SymbolEntry& e : Symbols(model)) {
    lines.push_back(e.name + "  " + SymbolDescription(e, data));
    static constexpr std::pair<UseKind, const char*> kRows[] = {{UseKind::Declared, "declared"},
                                                                {UseKind::Assigned, "assigned"},
                                                                {UseKind::Read, "read"},
                                                                {UseKind::Passed, "passed"},
                                                                {UseKind::Released, "released"}};
    for (const auto& [kind, label] : kRows) {
      std::string places = Places(model, e.uses, kind);
      if (places.empty()) continue;
      std::string row = std::string("    ") + label + ":";
      row.resize(14, ' ');
      lines.push_back(row + places);
    }
    if (e.assignedNeverRead) lines.push_back("    ! assigned, never read");
    if (e.readNeverAssigned) lines.push_back("    ! read, never assigned");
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
  // The database an alias stands for: as a USE gave it, else of that name.
  auto given = model.aliasTables.find(alias);
  const std::string aliasTable = given != model.aliasTables.end() ? given->second : alias;
  std::vector<int> uses;
  for (size_t i = 0; i < model.names.size(); ++i) {
    const NameUse& u = model.names[i];
    if (NameKeyOf(u.name, model.significantLength) != key) continue;
    if (alias == "M" && u.what != NameClass::Variable) continue;
    if (!alias.empty() && alias != "M" && alias != "FIELD" && u.alias != alias) {
      // ALIAS->NAME: the uses of that alias, and the other uses of the
      // field of the database the alias stands for.
      bool ofTable = false;
      for (int t : u.tables) {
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
    for (int t : u.tables) {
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
    lines.push_back(UseLine(u, data));
  }
  return lines;
}

}  // namespace vexo
