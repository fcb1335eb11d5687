#include "views/symbols.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <iterator>
#include <tuple>
#include <unordered_map>

#include "platform/files.h"
#include "platform/format.h"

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

// Joins the names with ", " in the order of the list; an empty list gives an empty text. The
// numbers are used unchecked as places in `data.tables`.
std::string TableList(const std::vector<int>& tables, const DataModel& data) {
  std::string text;
  for (int t : tables) text += (text.empty() ? "" : ", ") + data.tables[static_cast<size_t>(t)].name;
  return text;
}

/// "Numeric 6,2" of a table's field.
std::string FieldType(const TableFile& table, const std::string& name) {
  int i = table.FieldNamed(name);
  // A table without the field gives an empty text, which SymbolDescription takes as the sign to
  // leave out the parentheses.
  if (i < 0) return {};
  const FieldRecord& f = table.record.fields[static_cast<size_t>(i)];
  std::string text = std::string(FieldTypeName(f.type, table.record.version)) + " " + std::to_string(f.width);
  if (f.decimals > 0) text += "," + std::to_string(f.decimals);
  return text;
}

/// How one use is written: ALIAS->NAME, with its declaration.
std::string Written(const Model& model, const NameUse& u) {
  std::string text;
  if (u.macro) text += '&';
  if (u.alias) {
    text += model.AliasOf(u).text();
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

// Describes this one use, not its entry, so the databases come in the order the model lists them
// and not sorted as in a SymbolEntry.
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
  std::string head = Format("%7u  %-9s ", static_cast<unsigned>(u.line), UseKindName(u.kind));
  std::string written = Written(model, u);
  // Pads short names to 24 so that the class texts line up; a longer name is kept whole and pushes
  // its class text to the right.
  if (written.size() < 24) written.resize(24, ' ');
  return head + written + " " + UseClass(model, u, data);
}

void AppendNumber(std::string& out, uint32_t n) {
  // A uint32_t has at most 10 digits (4294967295), so 16 characters suffice and the conversion
  // cannot fail.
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
// Equal keys hash alike because the same three members go into both functions; a member added to
// EntryKey must go into operator== too, or different entries would merge.
struct EntryKeyHash {
  size_t operator()(const EntryKey& k) const {
    return (static_cast<size_t>(k.name) * 1000003u) ^ (static_cast<size_t>(k.tables) << 2) ^
           static_cast<size_t>(k.what);
  }
};

/// Every name of the model as entries, sorted.  With `entryOfUse`, each
/// use's entry (its place in the result) goes there instead of into the
/// entry's `uses`.
/// What the uses of an entry tell of it, gathered as they come.
struct EntryFacts {
  // Index into Group's `keys`; Ordered sorts by the text found there, not by the entry's spelling.
  uint32_t key = 0;
  uint8_t declared = 0;  // the declarations met, one bit each
  bool assigned = false;
  bool read = false;
};

void NoteUse(SymbolEntry& e, EntryFacts& f, const NameUse& u) {
  if (u.kind == UseKind::Declared) {
    // The mask has eight bits. A declaration with the value 8 or more would be cut to 0 here, and
    // its name would then be added again at each use.
    uint8_t bit = static_cast<uint8_t>(1u << static_cast<unsigned>(u.declaration));
    if (!(f.declared & bit)) {
      f.declared |= bit;
      e.declarations.emplace_back(DeclarationName(u.declaration));
    }
  }
  // A parameter gets its value from the caller, so its declaration counts as an assignment;
  // otherwise a parameter that is only read would be flagged as never assigned. Other declarations
  // set neither flag.
  if (u.kind == UseKind::Assigned || (u.kind == UseKind::Declared && u.declaration == Declaration::Parameter)) {
    f.assigned = true;
  }
  if (u.kind == UseKind::Read || u.kind == UseKind::Passed) f.read = true;
}

std::vector<SymbolEntry> Ordered(std::vector<SymbolEntry> list, const std::vector<EntryFacts>& facts,
                                 const std::vector<std::string>& keys, std::vector<uint32_t>* entryOfUse);

std::vector<SymbolEntry> Group(const Model& model, std::vector<uint32_t>* entryOfUse) {
  const NameTable& table = model.nameTable;
  // Each name's key (capitals, cut to the significant length) as a number,
  // found once a name, and the entry its last use went to; slot 0 is the
  // empty name's.
  struct Slot {
    // UINT32_MAX marks a name whose key has not been worked out yet.
    uint32_t key = UINT32_MAX;
    // No real key has the number UINT32_MAX, so the first use of a name can't match `last` and has
    // to go through `byKey`.
    EntryKey last{UINT32_MAX, NameClass::Variable, 0};
    size_t entry = 0;
  };
  std::vector<Slot> slots(table.size() + 1);
  std::vector<std::string> keys;
  // Names that agree up to the significant length share a number: with a length of 10,
  // CUSTOMERNAME1 and CUSTOMERNAME2 both become CUSTOMERNA and so one name.
  std::unordered_map<std::string, uint32_t> keyIds;
  // Each list of databases, sorted, as a number: one list once.
  std::vector<uint32_t> sortedOf(model.tableLists.size(), UINT32_MAX);
  TableLists sorted;
  // The entries by key; sorted once at the end.
  std::unordered_map<EntryKey, size_t, EntryKeyHash> byKey;
  std::vector<SymbolEntry> list;
  std::vector<EntryFacts> facts;
  if (entryOfUse) entryOfUse->resize(model.names.size());
  for (size_t i = 0; i < model.names.size(); ++i) {
    const NameUse& u = model.names[i];
    Slot& slot = slots[u.name.empty() ? 0 : u.name.id() + 1];
    if (slot.key == UINT32_MAX) {
      // The number offered is the size of `keys` before the push, so a new key's number is also
      // its place in `keys`. Both must grow together.
      auto [it, added] =
          keyIds.try_emplace(NameKeyOf(u.name.text(), model.significantLength), static_cast<uint32_t>(keys.size()));
      if (added) keys.push_back(it->first);
      slot.key = it->second;
    }
    uint32_t tables = 0;
    // Variables, and uses whose list number is 0, keep the number 0. `sorted[0]` is read for them
    // below even if nothing was interned.
    if (u.what != NameClass::Variable && u.tables != 0) {
      uint32_t& s = sortedOf[u.tables];
      if (s == UINT32_MAX) {
        // Sorts a copy, so that the lists {3, 1} and {1, 3} get the same number and their uses
        // fall into one entry.
        std::vector<int> ordered = model.tableLists[u.tables];
        std::sort(ordered.begin(), ordered.end());
        s = sorted.Intern(ordered);
      }
      tables = s;
    }
    const EntryKey key{slot.key, u.what, tables};
    // Successive uses of a name mostly have the same key; remembering the last one spares them the
    // lookup in `byKey`.
    if (!(slot.last == key)) {
      auto [it, added] = byKey.try_emplace(key, list.size());
      if (added) {
        list.emplace_back();
        // `facts` runs parallel to `list`: entry k's facts stand at place k, so each push to one
        // needs a push to the other.
        facts.push_back(EntryFacts{slot.key});
        SymbolEntry& e = list.back();
        // The entry shows the spelling of its first use; later spellings with the same key do not
        // change it.
        e.name = u.name.text();
        e.what = u.what;
        e.tables = sorted[tables];
      }
      slot.last = key;
      slot.entry = it->second;
    }
    if (entryOfUse) {
      (*entryOfUse)[i] = static_cast<uint32_t>(slot.entry);
    } else {
      list[slot.entry].uses.push_back(static_cast<int>(i));
    }
    NoteUse(list[slot.entry], facts[slot.entry], u);
  }
  return Ordered(std::move(list), facts, keys, entryOfUse);
}

/// The entries alphabetical by name, then by what each is and its
/// databases, their flags set; `entryOfUse` renumbered to the new places.
std::vector<SymbolEntry> Ordered(std::vector<SymbolEntry> list, const std::vector<EntryFacts>& facts,
                                 const std::vector<std::string>& keys, std::vector<uint32_t>* entryOfUse) {
  // Sorts places instead of entries, so that `facts` still matches `list` by index and each entry
  // is moved just once, after the comparing is done.
  std::vector<size_t> order(list.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const std::string& ka = keys[facts[a].key];
    const std::string& kb = keys[facts[b].key];
    if (ka != kb) return ka < kb;
    // Two entries differ in key, class or databases, so no two compare equal and the unstable sort
    // still gives one definite order.
    return std::tie(list[a].what, list[a].tables) < std::tie(list[b].what, list[b].tables);
  });
  std::vector<SymbolEntry> result;
  result.reserve(list.size());
  std::vector<uint32_t> placeOf(list.size());
  for (size_t k : order) {
    // The inverse of `order`: with an order of 2, 0, 1, old entry 2 gets place 0, entry 0 place 1
    // and entry 1 place 2, and a use filed under 2 is renumbered to 0.
    placeOf[k] = static_cast<uint32_t>(result.size());
    SymbolEntry& e = result.emplace_back(std::move(list[k]));
    if (e.what == NameClass::Variable) {
      e.assignedNeverRead = facts[k].assigned && !facts[k].read;
      e.readNeverAssigned = facts[k].read && !facts[k].assigned;
    }
  }
  if (entryOfUse) {
    for (uint32_t& entry : *entryOfUse) entry = placeOf[entry];
  }
  return result;
}

}  // namespace

std::vector<SymbolEntry> Symbols(const Model& model) { return Group(model, nullptr); }

std::string SymbolDescription(const SymbolEntry& e, const DataModel& data) {
  switch (e.what) {
    case NameClass::Variable: {
      std::string kinds;
      for (const std::string& d : e.declarations) {
        // A FIELD declaration says nothing about the kind of a variable, so a name with no other
        // declaration is plainly "variable". Public and private together give "public, private
        // variable".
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

void WriteSymbols(const Model& model, const DataModel& data, const std::function<void(std::string_view)>& sink) {
  std::vector<uint32_t> entryOfUse;
  std::vector<SymbolEntry> entries = Group(model, &entryOfUse);
  // The uses' places, each entry's together in use order: one pass over
  // the uses.
  struct Place {
    int file;
    uint32_t line;
    UseKind kind;
  };
  // A counting sort. Uses of entries 1, 0, 1 are counted as {0, 1, 2} and summed to {0, 1, 3}:
  // entry 0 owns place 0, entry 1 places 1 and 2. The extra element closes the last range.
  std::vector<size_t> start(entries.size() + 1, 0);
  for (uint32_t entry : entryOfUse) ++start[entry + 1];
  for (size_t k = 0; k < entries.size(); ++k) start[k + 1] += start[k];
  std::vector<Place> places(entryOfUse.size());
  {
    // A copy of the range starts serves as the write positions, because `start` itself is still
    // needed to find each entry's range below.
    std::vector<size_t> next(start.begin(), start.end() - 1);
    for (size_t i = 0; i < model.names.size(); ++i) {
      const NameUse& u = model.names[i];
      places[next[entryOfUse[i]]++] = Place{u.file, u.line, u.kind};
    }
  }
  // The map is no longer needed once the places are filled; clear alone would keep its memory
  // while the text is built.
  entryOfUse.clear();
  entryOfUse.shrink_to_fit();

  // Indexed by the value of UseKind, so the rows must stand in the order of that enum; a kind past
  // the last row is skipped.
  static constexpr const char* kRows[] = {
      "    declared: ", "    assigned: ", "    read:     ", "    passed:   ", "    released: "};
  constexpr size_t kKinds = std::size(kRows);
  constexpr size_t kFlushAt = 1 << 16;
  std::string out;
  // Each kind's places of one name ("MAIN.PRG 3, 9; MENU.PRG 4"), in one
  // pass over its uses.
  std::string rows[kKinds];
  int fileOf[kKinds];
  uint32_t lineOf[kKinds];
  for (size_t k = 0; k < entries.size(); ++k) {
    const SymbolEntry& e = entries[k];
    out += e.name;
    out += "  ";
    out += SymbolDescription(e, data);
    out += '\n';
    for (size_t r = 0; r < kKinds; ++r) {
      rows[r].clear();
      fileOf[r] = -1;
      lineOf[r] = 0;
    }
    for (size_t p = start[k]; p < start[k + 1]; ++p) {
      const Place& place = places[p];
      size_t r = static_cast<size_t>(place.kind);
      if (r >= kKinds || (place.file == fileOf[r] && place.line == lineOf[r])) continue;
      std::string& text = rows[r];
      lineOf[r] = place.line;
      if (place.file != fileOf[r]) {
        if (!text.empty()) text += "; ";
        text += model.files[static_cast<size_t>(place.file)].name;
        text += ' ';
        fileOf[r] = place.file;
      } else {
        text += ", ";
      }
      AppendNumber(text, place.line);
    }
    for (size_t r = 0; r < kKinds; ++r) {
      if (rows[r].empty()) continue;
      out += kRows[r];
      out += rows[r];
      out += '\n';
    }
    if (e.assignedNeverRead) out += "    ! assigned, never read\n";
    if (e.readNeverAssigned) out += "    ! read, never assigned\n";
    // Tested only after a complete entry, so a piece never ends inside a line, though it may be
    // longer than 64 KB.
    if (out.size() >= kFlushAt) {
      sink(out);
      out.clear();
    }
  }
  if (!out.empty()) sink(out);
}

std::string SymbolsText(const Model& model, const DataModel& data) {
  std::string text;
  // The piece views `out`, which is cleared after the sink returns, so the sink has to copy it.
  WriteSymbols(model, data, [&text](std::string_view piece) { text += piece; });
  return text;
}

std::vector<std::string> SymbolsView(const Model& model, const DataModel& data) {
  std::string text = SymbolsText(model, data);
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    // WriteSymbols ends each line with a line feed, so `find` succeeds. Without a last one, `end +
    // 1` would wrap to 0 and the loop would start over.
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

namespace {

constexpr int kNoSuchTable = -2;

/// The database `alias` names by its path ("b/CUST.DBF", "B\\CUST", the
/// extension may be left out, letter case ignored); -1 when `alias` is no
/// path, kNoSuchTable when no database has it.
int TableNamed(const DataModel& data, const std::string& alias) {
  if (alias.find_first_of("/\\.") == std::string::npos) return -1;
  std::string path = alias;
  std::replace(path.begin(), path.end(), '\\', '/');
  for (size_t t = 0; t < data.tables.size(); ++t) {
    const std::string& shown = data.tables[t].name;
    if (EqualIgnoringCase(shown, path) || EqualIgnoringCase(shown, path + ".DBF")) return static_cast<int>(t);
  }
  return kNoSuchTable;
}

}  // namespace

namespace {

/// The uses of a #define's name `wanted` (of name key `key`) as a
/// constant and as a pseudo-function, NAME(...), each shown as "(define)";
/// nothing when it is none.
std::vector<std::string> DefineUses(const Model& model, const std::string& wanted, const std::string& key) {
  struct Place {
    int file;
    uint32_t line;
    std::string text;
  };
  std::vector<Place> places;
  auto add = [&](int file, uint32_t line, const char* kind, const std::string& written) {
    std::string text = Format("%7u  %-9s ", static_cast<unsigned>(line), kind);
    std::string shown = written;
    if (shown.size() < 24) shown.resize(24, ' ');
    places.push_back({file, line, text + shown + " (define)"});
  };
  for (const NameUse& u : model.defineUses) {
    if (NameKeyOf(u.name.text(), model.significantLength) == key)
      add(u.file, u.line, UseKindName(u.kind), Written(model, u));
  }
  for (const Reference& r : model.defineCalls) {
    if (NameKeyOf(r.target, model.significantLength) == key) add(r.file, r.line, "call", r.target);
  }
  std::stable_sort(places.begin(), places.end(),
                   [](const Place& a, const Place& b) { return a.file != b.file ? a.file < b.file : a.line < b.line; });
  std::vector<std::string> lines;
  if (places.empty()) return lines;
  lines.push_back(UpperAscii(wanted));
  int file = -1;
  for (const Place& p : places) {
    if (p.file != file) {
      lines.push_back(model.files[static_cast<size_t>(p.file)].name);
      file = p.file;
    }
    lines.push_back(p.text);
  }
  return lines;
}

}  // namespace

std::vector<std::string> UsesView(const Model& model, const DataModel& data, const std::string& wanted) {
  std::string name = wanted;
  std::string alias;
  size_t arrow = wanted.find("->");
  if (arrow != std::string::npos) {
    alias = UpperAscii(wanted.substr(0, arrow));
    name = wanted.substr(arrow + 2);
    if (alias == "MEMVAR") alias = "M";
  }
  // A database named by its path ("b/CUST.DBF->NAME"): the uses of the
  // field of that one database.
  const int namedTable = TableNamed(data, alias);
  if (namedTable == kNoSuchTable) return {};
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
    if (namedTable >= 0) {
      const std::vector<int>& of = model.TablesOf(u);
      if (u.what == NameClass::Variable || std::find(of.begin(), of.end(), namedTable) == of.end()) continue;
      uses.push_back(static_cast<int>(i));
      continue;
    }
    if (!alias.empty() && alias != "M" && alias != "FIELD" && model.AliasOf(u).text() != alias) {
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
  if (uses.empty() && alias.empty()) return DefineUses(model, wanted, key);
  if (uses.empty()) return lines;
  // The fields first: each database that has a field of that name.
  std::vector<int> tables;
  for (int i : uses) {
    const NameUse& u = model.names[static_cast<size_t>(i)];
    if (u.what == NameClass::Variable) continue;
    for (int t : model.TablesOf(u)) {
      if (namedTable >= 0 && t != namedTable) continue;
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
