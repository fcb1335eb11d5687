#include "views/json.h"

#include <cmath>
#include <optional>
#include <type_traits>
#include <variant>

#include "formats/memory.h"
#include "views/json_writer.h"
#include "views/symbols.h"

namespace vexo {

namespace {

const char* DefinitionKindName(DefinitionKind kind) {
  switch (kind) {
    case DefinitionKind::Program: return "program";
    case DefinitionKind::Procedure: return "procedure";
    case DefinitionKind::Function: return "function";
    case DefinitionKind::Method: return "method";
  }
  return "program";
}

const char* IndexKindName(IndexKind kind) {
  switch (kind) {
    case IndexKind::Dbase: return "ndx";
    case IndexKind::FoxBase: return "idx";
    case IndexKind::Clipper: return "ntx";
  }
  return "ndx";
}

/// A letter of a record as a one-character text ("" for a NUL, "?" for a
/// byte that is no printable ASCII).
std::string_view Letter(unsigned char c) {
  static constexpr std::string_view kPrintable =
      " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
  if (c == 0) return {};
  if (c < 32 || c > 126) return "?";
  return kPrintable.substr(c - 32u, 1);
}

/// Users' text; null when it is empty.
std::optional<UserText> OrNull(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<UserText>(UserText{text});
}

std::optional<UserText> Optional(const std::optional<std::string>& text) {
  return text ? std::optional<UserText>(UserText{*text}) : std::nullopt;
}

/// A number of a file: null when it is not finite.
std::optional<double> Number(double value) { return std::isfinite(value) ? std::optional(value) : std::nullopt; }

/// A day number as an ISO 8601 date; null for a blank or impossible date.
std::optional<std::string> IsoDate(double dayNumber) {
  int year = 0, month = 0, day = 0;
  if (dayNumber <= 0 || !CalendarDate(dayNumber, year, month, day) || year < 1 || year > 9999) return std::nullopt;
  return IsoDateText(year, month, day);
}

/// The walk of the application: each section's items written in the file
/// set's order.
struct Walk {
  const Application& app;
  JsonWriter& w;
  /// Each program file's definitions and references, in model order: those
  /// of file f are [start[f], start[f + 1]).
  std::vector<uint32_t> definitionStart, definitions, referenceStart, references;

  Walk(const Application& a, JsonWriter& writer) : app(a), w(writer) {
    const Model& model = app.model;
    Group(model.definitions, definitionStart, definitions);
    Group(model.references, referenceStart, references);
  }

  /// The places of `items` grouped by their file, in their order.
  template <class Item>
  void Group(const std::vector<Item>& items, std::vector<uint32_t>& start, std::vector<uint32_t>& grouped) const {
    const size_t files = app.model.files.size();
    start.assign(files + 2, 0);
    for (const Item& item : items) {
      if (item.file >= 0 && static_cast<size_t>(item.file) < files) ++start[static_cast<size_t>(item.file) + 2];
    }
    for (size_t f = 2; f < start.size(); ++f) start[f] += start[f - 1];
    grouped.resize(start.back());
    for (size_t i = 0; i < items.size(); ++i) {
      const int f = items[i].file;
      if (f >= 0 && static_cast<size_t>(f) < files)
        grouped[start[static_cast<size_t>(f) + 1]++] = static_cast<uint32_t>(i);
    }
  }

  /// `item` of every readable file of the set whose record is a `Record`.
  template <class Record, void (Walk::*item)(const ApplicationFile&, const Record&) const>
  void Records() const {
    for (const ApplicationFile& f : app.files) {
      if (!f.inSet || !f.readable || f.facts.kind == "program") continue;
      if (const Record* r = std::get_if<Record>(&f.record)) (this->*item)(f, *r);
    }
  }

  void Files() const {
    for (const ApplicationFile& file : app.files) {
      if (!file.inSet) continue;
      const FileFacts& f = file.facts;
      w.Object([&] {
        w.Field("path", FileNameOf{f.path});
        w.Field("name", FileNameOf{f.name});
        w.Field("kind", f.kind);
        if (f.kind == "undocumented") w.Field("group", UserText{f.group});
        w.Field("size", f.size);
        w.Field("modified", f.modified);
      });
    }
  }

  /// The programs of the set and those they call found beside them.
  void Programs() const {
    for (const ApplicationFile& f : app.files) {
      if (f.modelFile < 0 || (f.inSet && (!f.readable || f.facts.kind != "program"))) continue;
      Program(f.facts.path, static_cast<size_t>(f.modelFile), f.heading);
    }
  }

  void Program(const std::string& path, size_t file, const std::vector<std::string>& heading) const {
    const Model& model = app.model;
    const ModelFile& mf = model.files[file];
    w.Object([&] {
      w.Field("path", FileNameOf{path});
      w.Field("name", FileNameOf{mf.name});
      if (mf.library) w.Field("library", true);
      w.Array("heading", [&] {
        for (const std::string& line : heading) {
          std::string_view text = line;
          while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
          w.Value(UserText{text});
        }
      });
      w.Array("definitions", [&] {
        for (size_t i = definitionStart[file]; i < definitionStart[file + 1]; ++i) {
          const Definition& d = model.definitions[definitions[i]];
          w.Object([&] {
            w.Field("name", UserText{d.name});
            w.Field("kind", DefinitionKindName(d.kind));
            w.Field("line", d.line);
            if (d.isStatic) w.Field("static", true);
            MethodNames(d);
          });
        }
      });
      w.Array("references", [&] {
        for (size_t i = referenceStart[file]; i < referenceStart[file + 1]; ++i)
          Reference(model.references[references[i]]);
      });
      Writes(static_cast<int>(file));
    });
  }

  /// A method's class and its own name.
  void MethodNames(const Definition& d) const {
    const size_t colon = d.name.find(':');
    if (d.kind != DefinitionKind::Method || colon == std::string::npos) return;
    w.Field("class", UserText{d.name.substr(0, colon)});
    w.Field("method", UserText{d.name.substr(colon + 1)});
  }

  /// The statements of a program file that write a table (files are read
  /// in turn, so that each one's writes stand together).
  void Writes(int file) const {
    const Model& model = app.model;
    const auto range = std::equal_range(model.writes.begin(), model.writes.end(), file,
                                        [](const auto& a, const auto& b) { return FileOfWrite(a) < FileOfWrite(b); });
    w.Array("writes", [&] {
      for (auto it = range.first; it != range.second; ++it) {
        const TableWrite& t = *it;
        w.Object([&] {
          w.Field("line", t.line);
          w.Field("kind", WriteKindName(t.kind));
          if (t.alias) w.Field("alias", UserText{model.nameTable[t.alias - 1].text});
          if (t.from >= 0) w.Field("in", UserText{model.definitions[static_cast<size_t>(t.from)].name});
          w.Array("databases", [&] {
            for (int d : model.tableLists[t.tables]) w.Value(FileNameOf{app.data.tables[static_cast<size_t>(d)].name});
          });
        });
      }
    });
  }
  static int FileOfWrite(int file) { return file; }
  static int FileOfWrite(const TableWrite& t) { return t.file; }

  /// Where a name stands, when known: its physical line and the byte
  /// columns (from 1) of its first character and of the one after its
  /// last, as one short array on one line.
  void NamePlace(uint32_t line, uint32_t column, uint32_t endColumn) const {
    if (column == 0) return;
    w.Numbers("place", {line, column, endColumn});
  }

  void Reference(const vexo::Reference& r) const {
    const Model& model = app.model;
    w.Object([&] {
      w.Field("kind", ReferenceKindName(r.kind));
      w.Field("line", r.line);
      w.Field("target", r.macro ? std::nullopt : std::optional<UserText>(UserText{r.target}));
      if (r.macro) w.Field("macro", true);
      if (r.builtin) w.Field("builtin", true);
      if (r.found == Reference::kOutside) w.Field("outside", true);  // never read
      if (r.from >= 0) w.Field("in", UserText{model.definitions[static_cast<size_t>(r.from)].name});
      NamePlace(r.nameLine, r.column, r.endColumn);
      if (!IsCallKind(r.kind)) return;
      if (r.to < 0) {
        w.Field("resolves", nullptr);
        return;
      }
      const Definition& to = model.definitions[static_cast<size_t>(r.to)];
      w.Object("resolves", [&] {
        w.Field("name", UserText{to.name});
        w.Field("file", FileNameOf{model.files[static_cast<size_t>(to.file)].name});
        w.Field("line", to.line);
      });
    });
  }

  void Database(const ApplicationFile& f, const DatabaseRecord& r) const {
    w.Object([&] {
      w.Field("path", FileNameOf{f.facts.path});
      w.Field("version", r.version);
      w.Field("versionName", DatabaseVersionName(r.version));
      // The date of the last update; null when it is no date.
      const bool dated = r.month >= 1 && r.month <= 12 && r.day >= 1 && r.day <= 31;
      w.Field("lastUpdate", dated ? std::optional(IsoDateText(UpdateYearOf(r.year), r.month, r.day)) : std::nullopt);
      w.Field("records", r.records);
      w.Field("headerLength", r.headerLength);
      w.Field("recordLength", r.recordLength);
      w.Field("memo", HasMemoFile(r.version));
      w.Array("fields", [&] {
        for (const FieldRecord& field : r.fields) {
          w.Object([&] {
            w.Field("name", UserText{field.name});
            w.Field("type", Letter(field.type));
            w.Field("typeName", FieldTypeName(field.type, r.version));
            w.Field("width", field.width);
            w.Field("decimals", field.decimals);
            w.Field("offset", field.offset);
            if (field.mdxTag) w.Field("mdxTag", true);
          });
        }
      });
      w.List("problems", r.problems);
    });
  }

  void Index(const ApplicationFile& f, const IndexRecord& r) const {
    const IndexTable table = f.tables.empty() ? IndexTable{} : f.tables.front();
    w.Object([&] {
      w.Field("path", FileNameOf{f.facts.path});
      w.Field("kind", IndexKindName(r.kind));
      w.Field("key", UserText{r.key});
      w.Field("for", OrNull(r.forCondition));
      w.Field("keyLength", r.keyLength);
      w.Field("unique", r.unique);
      w.Field("descending", r.descending);
      w.Field("table", table.table.empty() ? std::nullopt : std::optional<std::string_view>(table.table));
      w.Field("noTable", OrNull(table.why));
      w.List("problems", r.problems);
    });
  }

  void MultipleIndex(const ApplicationFile& f, const MdxRecord& r) const {
    w.Object([&] {
      w.Field("path", FileNameOf{f.facts.path});
      w.Field("database", UserText{r.database});
      w.Field("announcedTags", r.announcedTags);
      w.Array("tags", [&] {
        for (size_t i = 0; i < r.tags.size(); ++i) {
          const MdxTagRecord& t = r.tags[i];
          const IndexTable table = i < f.tables.size() ? f.tables[i] : IndexTable{};
          const char* source = t.source == 2 ? "tag" : t.source == 1 ? "index" : nullptr;
          w.Object([&] {
            w.Field("name", UserText{t.name});
            w.Field("key", UserText{t.key});
            w.Field("type", Letter(t.type));
            w.Field("source", source ? std::optional<std::string_view>(source) : std::nullopt);
            w.Field("unique", t.unique);
            w.Field("descending", t.descending);
            w.Field("table", table.table.empty() ? std::nullopt : std::optional<std::string_view>(table.table));
            w.Field("noTable", OrNull(table.why));
          });
        }
      });
      w.List("problems", r.problems);
    });
  }

  void MemoryFile(const ApplicationFile& f, const MemoryRecord& r) const {
    const char* kind = r.kind == MemoryFileKind::Memory      ? "memory"
                       : r.kind == MemoryFileKind::NotMemory ? "not a memory file"
                                                             : "doubtful";
    w.Object([&] {
      w.Field("path", FileNameOf{f.facts.path});
      w.Field("kind", kind);
      w.Array("variables", [&] { Variables(r.variables); });
      w.List("problems", r.problems);
    });
  }

  /// A memory variable's value as its type letter says.
  void VariableValue(const MemoryVariable& v) const {
    switch (v.type) {
      case 'C': w.Field("value", v.screen ? std::nullopt : std::optional<UserText>(UserText{v.text})); break;
      case 'N': w.Field("value", Number(v.number)); break;
      case 'D': w.Field("value", IsoDate(v.number)); break;
      case 'L': w.Field("value", v.logical); break;
      default: w.Field("value", nullptr); break;
    }
  }

  /// The variables of a memory file; the elements of an array follow its
  /// variable, and go into the array's "elements" (the last member of its
  /// object, left open until a variable that is no element comes).
  void Variables(const std::vector<MemoryVariable>& variables) const {
    bool inArray = false;
    for (const MemoryVariable& v : variables) {
      if (v.row > 0 && inArray) {
        w.Object([&] {
          w.Array("subscripts", [&] {
            w.Value(v.row);
            if (v.column > 0) w.Value(v.column);
          });
          w.Field("type", Letter(v.type));
          VariableValue(v);
        });
        continue;
      }
      if (inArray) {
        w.Close(']');
        w.Close('}');
        inArray = false;
      }
      std::string_view name = v.name;
      while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.remove_suffix(1);
      w.Open('{');
      w.Field("name", UserText{name});
      w.Field("type", Letter(v.type));
      w.Field("scope", v.isPublic ? "public" : "private");
      if (v.type == 'A') {
        w.Array("dimensions", [&] {
          w.Value(v.rows);
          if (v.columns > 0) w.Value(v.columns);
        });
        w.Key("elements");
        w.Open('[');
        inArray = true;
        continue;
      }
      VariableValue(v);
      if (v.type == 'N') w.Field("decimals", v.decimals);
      if (v.type == 'C') {
        w.Field("length", v.length);
        if (v.truncated) w.Field("truncated", true);
        if (v.screen) w.Field("screen", true);
      }
      w.Close('}');
    }
    if (inArray) {
      w.Close(']');
      w.Close('}');
    }
  }

  void ReportForm(const ApplicationFile& f, const ReportFormRecord& r) const {
    w.Object([&] {
      w.Field("path", FileNameOf{f.facts.path});
      w.Field("title", Optional(r.title));
      w.Object("groups", [&] {
        w.Field("key", Optional(r.group));
        w.Field("heading", Optional(r.groupHeader));
        w.Field("subgroupKey", Optional(r.subgroup));
        w.Field("subgroupHeading", Optional(r.subHeader));
      });
      w.Object("page", [&] {
        w.Field("width", r.pageWidth);
        w.Field("length", r.pageLength);
        w.Field("leftMargin", r.leftMargin);
        w.Field("rightMargin", r.rightMargin);
        w.Field("doubleSpace", r.doubleSpace);
        w.Field("summaryOnly", r.summaryOnly);
        w.Field("groupPage", r.groupPage);
        w.Field("ejectBefore", r.ejectBefore);
        w.Field("ejectAfter", r.ejectAfter);
        w.Field("plainPage", r.plainPage);
      });
      w.Field("columnCount", r.columnCount);
      w.Array("columns", [&] {
        for (const FormColumn& c : r.columns) {
          w.Object([&] {
            w.Field("heading", Optional(c.header));
            w.Field("contents", UserText{c.contents});
            w.Field("width", c.width);
            w.Field("totals", c.totals);
            w.Field("decimals", c.decimals);
          });
        }
      });
      w.List("problems", r.problems);
    });
  }

  void LabelForm(const ApplicationFile& f, const LabelFormRecord& r) const {
    w.Object([&] {
      w.Field("path", FileNameOf{f.facts.path});
      w.Field("width", r.width);
      w.Field("height", r.height);
      w.Field("leftMargin", r.leftMargin);
      w.Field("linesBetween", r.linesBetween);
      w.Field("spacesBetween", r.spacesBetween);
      w.Field("across", r.across);
      w.Array("lines", [&] {
        for (const std::string& line : r.lines) w.Value(UserText{line});
      });
      w.List("problems", r.problems);
    });
  }

  /// A work area of a view file.
  void Area(const AreaRecord& a, bool selected) const {
    w.Object([&] {
      w.Field("area", a.number + 1);
      w.Field("selected", selected);
      w.Field("database", UserText{a.database});
      w.Field("alias", UserText{a.alias});
      w.Array("indexes", [&] {
        for (const std::string& i : a.indexFiles) w.Value(UserText{i});
      });
      w.Field("format", OrNull(a.formatFile));
      if (a.related) {
        w.Object("relation", [&] {
          w.Field("into", UserText{a.relatedInto});
          w.Field("expression", UserText{a.relationText});
        });
      } else {
        w.Field("relation", nullptr);
      }
      w.Field("filter", OrNull(a.filterText));
    });
  }

  void View(const ApplicationFile& f, const ViewRecord& r) const {
    w.Object([&] {
      w.Field("path", FileNameOf{f.facts.path});
      w.Array("areas", [&] {
        for (const AreaRecord& a : r.areas) Area(a, a.number == r.selected);
      });
      w.Array("fields", [&] {
        for (const std::string& field : r.fields) w.Value(UserText{field});
      });
      w.List("problems", r.problems);
    });
  }

  void Screen(const ApplicationFile& f, const ScreenRecord& r) const {
    w.Object([&] {
      w.Field("path", FileNameOf{f.facts.path});
      w.Field("stopsAtRead", r.stopsAtRead);
      w.Array("says", [&] {
        for (const ScreenCommand& c : r.commands) {
          if (c.kind == ScreenCommandKind::Say || c.kind == ScreenCommandKind::Replicate) Say(c);
        }
      });
      w.Array("gets", [&] {
        for (const ScreenCommand& c : r.commands) {
          if (c.kind != ScreenCommandKind::Get) continue;
          w.Object([&] {
            w.Field("line", c.line);
            w.Field("row", c.row);
            w.Field("column", c.col);
            w.Field("variable", UserText{c.text});
          });
        }
      });
      w.Array("boxes", [&] {
        for (const ScreenCommand& c : r.commands) {
          if (c.kind != ScreenCommandKind::Box || !c.complete) continue;
          w.Object([&] {
            w.Field("line", c.line);
            w.Field("top", c.row);
            w.Field("left", c.col);
            w.Field("bottom", c.row2);
            w.Field("right", c.col2);
            w.Field("double", c.isDouble);
          });
        }
      });
    });
  }

  /// A SAY, or a REPLICATE: text, code or expression.
  void Say(const ScreenCommand& c) const {
    w.Object([&] {
      w.Field("line", c.line);
      w.Field("row", c.row);
      w.Field("column", c.col);
      if (c.kind == ScreenCommandKind::Replicate) {
        if (c.chr) {
          w.Field("code", c.code);
        } else {
          w.Field("text", UserText{c.text});
        }
        w.Field("repeat", c.count);
      } else if (c.literal) {
        w.Field("text", UserText{c.text});
      } else if (c.chr) {
        w.Field("code", c.code);
      } else {
        w.Field("expression", UserText{c.text});
      }
    });
  }

  /// Every name of the model (its names bound) with its uses.
  void SymbolList() const {
    const Model& model = app.model;
    std::vector<SymbolEntry> entries = Symbols(model);
    // What the document says of each use, gathered in one pass over the
    // model's uses (an entry's uses lie anywhere in them), each entry's
    // together: its uses are [start[k], start[k + 1]).
    std::vector<size_t> start(entries.size() + 1, 0);
    std::vector<Place> places;
    {
      std::vector<uint32_t> entryOf(model.names.size(), UINT32_MAX);
      for (size_t k = 0; k < entries.size(); ++k) {
        std::vector<int>& uses = entries[k].uses;
        start[k + 1] = start[k] + uses.size();
        for (int i : uses) entryOf[static_cast<size_t>(i)] = static_cast<uint32_t>(k);
        std::vector<int>().swap(uses);
      }
      places.resize(start.back());
      std::vector<size_t> next(start.begin(), start.end() - 1);
      for (size_t i = 0; i < model.names.size(); ++i) {
        if (entryOf[i] == UINT32_MAX) continue;
        const NameUse& u = model.names[i];
        places[next[entryOf[i]]++] =
            Place{u.file, u.line, u.alias, u.NameLine(), u.column, u.EndColumn(), u.kind, u.macro};
      }
    }
    for (size_t k = 0; k < entries.size(); ++k) {
      Symbol(entries[k], places.data() + start[k], places.data() + start[k + 1]);
    }
  }

  /// What the document says of a use of a name.
  struct Place {
    int file;
    uint32_t line;
    uint32_t alias;
    uint32_t nameLine;
    uint32_t column;  // 0: not known
    uint32_t endColumn;
    UseKind kind;
    bool macro;
  };

  void Symbol(const SymbolEntry& e, const Place* begin, const Place* end) const {
    const Model& model = app.model;
    const DataModel& data = app.data;
    const char* what = e.what == NameClass::Variable ? "variable"
                       : e.what == NameClass::Field  ? "field"
                                                     : "field or variable";
    w.Object([&] {
      w.Field("name", UserText{e.name});
      w.Field("what", what);
      w.Field("description", UserText{SymbolDescription(e, data)});
      w.Array("tables", [&] {
        for (int t : e.tables) w.Value(FileNameOf{data.tables[static_cast<size_t>(t)].name});
      });
      w.List("declarations", e.declarations);
      w.Array("uses", [&] {
        for (const Place* u = begin; u != end; ++u) {
          w.Object([&] {
            w.Field("file", FileNameOf{model.files[static_cast<size_t>(u->file)].name});
            w.Field("line", u->line);
            w.Field("kind", UseKindName(u->kind));
            if (u->alias) w.Field("alias", UserText{model.nameTable[u->alias - 1].text});
            if (u->macro) w.Field("macro", true);
            NamePlace(u->nameLine, u->column, u->endColumn);
          });
        }
      });
      w.Array("flags", [&] {
        if (e.assignedNeverRead) w.Value("assigned, never read");
        if (e.readNeverAssigned) w.Value("read, never assigned");
      });
    });
  }

  /// What could not be read, and what the readers found wrong, file by file.
  void Problems() const {
    for (const ApplicationFile& f : app.files) {
      if (!f.inSet) continue;
      auto problem = [&](std::string_view text) {
        w.Object([&] {
          w.Field("file", FileNameOf{f.facts.path});
          w.Field("problem", text);
        });
      };
      if (!f.readable) {
        problem("the file cannot be read");
      } else if (f.facts.kind == "program") {
        if (f.modelFile < 0) continue;
        const size_t file = static_cast<size_t>(f.modelFile);
        for (size_t i = referenceStart[file]; i < referenceStart[file + 1]; ++i) {
          const vexo::Reference& r = app.model.references[references[i]];
          if (!IsUnresolvedCall(r)) continue;
          w.Object([&] {
            w.Field("file", FileNameOf{f.facts.path});
            w.Field("problem",
                    UserText{"line " + std::to_string(r.line) + ": " + r.target + " is called but defined nowhere"});
          });
        }
      } else {
        if (const std::vector<std::string>* problems = RecordProblems(f.record)) {
          for (const std::string& p : *problems) problem(p);
        }
      }
    }
    for (const auto& linkProblem : app.model.linkProblems) {
      w.Object([&] {
        w.Field("file", FileNameOf{linkProblem.first});
        w.Field("problem", UserText{linkProblem.second});
      });
    }
    for (const Model::SourceProblem& p : app.model.sourceProblems) {
      w.Object([&] {
        w.Field("file", FileNameOf{app.model.FileOf(p)});
        w.Field("problem", UserText{p.problem});
      });
    }
  }

  /// The executables the link scripts name: their programs, main first.
  void Executables() const {
    const Model& model = app.model;
    auto name = [&](int d) {
      return FileNameOf{model.files[static_cast<size_t>(model.definitions[static_cast<size_t>(d)].file)].name};
    };
    for (const Executable& exe : model.executables) {
      w.Object([&] {
        w.Field("name", FileNameOf{exe.name});
        w.Field("script", FileNameOf{exe.script});
        w.Field("main", name(exe.programs.front()));
        w.Array("programs", [&] {
          for (int p : exe.programs) w.Value(name(p));
        });
      });
    }
  }
};

/// The document's sections, in its order.
struct Section {
  JsonKey name;
  void (Walk::*write)() const;
};
constexpr Section kSections[] = {
    {"files", &Walk::Files},
    {"programs", &Walk::Programs},
    {"executables", &Walk::Executables},
    {"databases", &Walk::Records<DatabaseRecord, &Walk::Database>},
    {"indexes", &Walk::Records<IndexRecord, &Walk::Index>},
    {"multipleIndexes", &Walk::Records<MdxRecord, &Walk::MultipleIndex>},
    {"memoryFiles", &Walk::Records<MemoryRecord, &Walk::MemoryFile>},
    {"reportForms", &Walk::Records<ReportFormRecord, &Walk::ReportForm>},
    {"labelForms", &Walk::Records<LabelFormRecord, &Walk::LabelForm>},
    {"views", &Walk::Records<ViewRecord, &Walk::View>},
    {"screens", &Walk::Records<ScreenRecord, &Walk::Screen>},
    {"symbols", &Walk::SymbolList},
    {"problems", &Walk::Problems},
};

}  // namespace

std::string FileNameText(const std::string& name, const CodePage& codePage) {
  return IsValidUtf8(name) ? name : codePage.ToUtf8(name);
}

void WriteJsonDocument(const Application& app, const JsonRunFacts& run,
                       const std::function<void(std::string_view)>& sink) {
  JsonWriter w(*app.codePage, sink);
  Walk walk(app, w);
  w.Object([&] {
    w.Object("vexo", [&] {
      w.Field("version", run.version);
      w.Field("schema", kJsonSchemaVersion);
    });
    w.Object("run", [&] {
      w.Field("dialect", UserText{run.dialect});
      w.Field("configuration", FileNameOf{run.configuration});
      w.Field("directory", FileNameOf{run.directory});
      w.Field("encoding", run.encoding);
    });
    for (const Section& s : kSections) w.Array(s.name, [&] { (walk.*s.write)(); });
  });
  w.Finish();
}

}  // namespace vexo
