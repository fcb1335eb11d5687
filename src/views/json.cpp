#include "views/json.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

#include "datafiles/memory.h"
#include "views/symbols.h"

namespace vexo {

using Json = nlohmann::ordered_json;

namespace {

const char* DefinitionKindName(DefinitionKind kind) {
  switch (kind) {
    case DefinitionKind::Program: return "program";
    case DefinitionKind::Procedure: return "procedure";
    case DefinitionKind::Function: return "function";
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

/// A letter of a record as a one-character string ("" for a NUL, "?" for
/// a byte that is no printable ASCII).
std::string Letter(unsigned char c) {
  if (c == 0) return "";
  if (c < 32 || c > 126) return "?";
  return std::string(1, static_cast<char>(c));
}

Json OrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

/// A number of a file: null when it is not finite.
Json Number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

/// A day number as an ISO 8601 date; null for a blank or impossible date.
Json IsoDate(double dayNumber) {
  int year = 0, month = 0, day = 0;
  if (dayNumber <= 0 || !CalendarDate(dayNumber, year, month, day) || year < 1 || year > 9999) return nullptr;
  return IsoDateText(year, month, day);
}

}  // namespace

/// A section of the document: its items, each written out as it comes (a
/// document of a large application would otherwise be held as a tree many
/// times its size).
struct SectionText {
  std::string text;
  size_t count = 0;

  void push_back(const Json& item) {
    if (count++ > 0) text += ",\n";
    Indent(item.dump(2, ' ', false, Json::error_handler_t::replace), 4, text);
  }

  /// `dumped` with `by` blanks before each of its lines.
  static void Indent(const std::string& dumped, size_t by, std::string& out) {
    const std::string blanks(by, ' ');
    out += blanks;
    for (char c : dumped) {
      out += c;
      if (c == '\n') out += blanks;
    }
  }
};

/// The sections, in the document's order.
constexpr const char* kSections[] = {"files",           "programs",    "databases",   "indexes",
                                     "multipleIndexes", "memoryFiles", "reportForms", "labelForms",
                                     "views",           "screens",     "symbols",     "problems"};

struct JsonDocument::Impl {
  const CodePage& page;
  Json head;
  SectionText sections[std::size(kSections)];
  /// The definitions and references of each file of the model last seen.
  const Model* indexed = nullptr;
  std::vector<std::vector<int>> definitionsOf, referencesOf;

  void Index(const Model& model) {
    if (indexed == &model) return;
    indexed = &model;
    definitionsOf.assign(model.files.size(), {});
    referencesOf.assign(model.files.size(), {});
    for (size_t d = 0; d < model.definitions.size(); ++d) {
      int f = model.definitions[d].file;
      if (f >= 0 && static_cast<size_t>(f) < model.files.size())
        definitionsOf[static_cast<size_t>(f)].push_back(static_cast<int>(d));
    }
    for (size_t r = 0; r < model.references.size(); ++r) {
      int f = model.references[r].file;
      if (f >= 0 && static_cast<size_t>(f) < model.files.size())
        referencesOf[static_cast<size_t>(f)].push_back(static_cast<int>(r));
    }
  }

  /// Users' text in UTF-8.
  std::string Text(const std::string& bytes) const { return page.ToUtf8(bytes); }
  Json Optional(const std::optional<std::string>& text) const { return text ? Json(Text(*text)) : Json(nullptr); }

  Json Problems(const std::vector<std::string>& problems) const {
    Json list = Json::array();
    for (const std::string& p : problems) list.push_back(p);
    return list;
  }

  SectionText& Section(std::string_view name) {
    for (size_t i = 0; i < std::size(kSections); ++i) {
      if (name == kSections[i]) return sections[i];
    }
    return sections[std::size(kSections) - 1];
  }
};

std::string FileNameText(const std::string& name, const CodePage& codePage) {
  return IsValidUtf8(name) ? name : codePage.ToUtf8(name);
}

JsonDocument::JsonDocument(const CodePage& codePage, const JsonRunFacts& run)
    : impl_(new Impl{codePage, Json(), {}, nullptr, {}, {}}) {
  Json& d = impl_->head;
  d["vexo"] = Json{{"version", run.version}, {"schema", kJsonSchemaVersion}};
  d["run"] = Json{{"dialect", impl_->Text(run.dialect)},
                  {"configuration", FileNameText(run.configuration, codePage)},
                  {"directory", FileNameText(run.directory, codePage)},
                  {"encoding", run.encoding}};
}

JsonDocument::~JsonDocument() = default;

void JsonDocument::AddFile(const JsonFileFacts& f) {
  Json file = {
      {"path", FileNameText(f.path, impl_->page)}, {"name", FileNameText(f.name, impl_->page)}, {"kind", f.kind}};
  if (f.kind == "undocumented") file["group"] = impl_->Text(f.group);
  file["size"] = f.size;
  file["modified"] = f.modified;
  impl_->Section("files").push_back(file);
}

void JsonDocument::AddProgram(const std::string& path, const Model& model, int file,
                              const std::vector<std::string>& heading) {
  const ModelFile& mf = model.files[static_cast<size_t>(file)];
  Json program = {{"path", FileNameText(path, impl_->page)}, {"name", FileNameText(mf.name, impl_->page)}};
  if (mf.library) program["library"] = true;
  Json lines = Json::array();
  for (std::string line : heading) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(impl_->Text(line));
  }
  program["heading"] = std::move(lines);
  impl_->Index(model);
  Json definitions = Json::array();
  for (int di : impl_->definitionsOf[static_cast<size_t>(file)]) {
    const Definition& d = model.definitions[static_cast<size_t>(di)];
    Json def = {{"name", impl_->Text(d.name)}, {"kind", DefinitionKindName(d.kind)}, {"line", d.line}};
    if (d.isStatic) def["static"] = true;
    definitions.push_back(std::move(def));
  }
  program["definitions"] = std::move(definitions);
  Json references = Json::array();
  for (int ri : impl_->referencesOf[static_cast<size_t>(file)]) {
    const Reference& r = model.references[static_cast<size_t>(ri)];
    Json ref = {{"kind", ReferenceKindName(r.kind)}, {"line", r.line}};
    ref["target"] = r.macro ? Json(nullptr) : Json(impl_->Text(r.target));
    if (r.macro) ref["macro"] = true;
    if (r.from >= 0) ref["in"] = impl_->Text(model.definitions[static_cast<size_t>(r.from)].name);
    if (IsCallKind(r.kind)) {
      if (r.to >= 0) {
        const Definition& to = model.definitions[static_cast<size_t>(r.to)];
        ref["resolves"] = Json{{"name", impl_->Text(to.name)},
                               {"file", FileNameText(model.files[static_cast<size_t>(to.file)].name, impl_->page)},
                               {"line", to.line}};
      } else {
        ref["resolves"] = nullptr;
      }
    }
    references.push_back(std::move(ref));
  }
  program["references"] = std::move(references);
  impl_->Section("programs").push_back(program);
}

void JsonDocument::AddDatabase(const std::string& path, const DatabaseRecord& r) {
  // The date of the last update; null when it is no date.
  Json date = nullptr;
  if (r.month >= 1 && r.month <= 12 && r.day >= 1 && r.day <= 31) {
    date = IsoDateText(UpdateYearOf(r.year), r.month, r.day);
  }
  Json fields = Json::array();
  for (const FieldRecord& f : r.fields) {
    Json field = {{"name", impl_->Text(f.name)},
                  {"type", Letter(f.type)},
                  {"typeName", FieldTypeName(f.type, r.version)},
                  {"width", f.width},
                  {"decimals", f.decimals},
                  {"offset", f.offset}};
    if (f.mdxTag) field["mdxTag"] = true;
    fields.push_back(std::move(field));
  }
  impl_->Section("databases")
      .push_back(Json{{"path", FileNameText(path, impl_->page)},
                      {"version", r.version},
                      {"versionName", DatabaseVersionName(r.version)},
                      {"lastUpdate", date},
                      {"records", r.records},
                      {"headerLength", r.headerLength},
                      {"recordLength", r.recordLength},
                      {"memo", HasMemoFile(r.version)},
                      {"fields", std::move(fields)},
                      {"problems", impl_->Problems(r.problems)}});
}

void JsonDocument::AddIndex(const std::string& path, const IndexRecord& r, const JsonTable& table) {
  impl_->Section("indexes").push_back(Json{{"path", FileNameText(path, impl_->page)},
                                           {"kind", IndexKindName(r.kind)},
                                           {"key", impl_->Text(r.key)},
                                           {"for", OrNull(impl_->Text(r.forCondition))},
                                           {"keyLength", r.keyLength},
                                           {"unique", r.unique},
                                           {"descending", r.descending},
                                           {"table", OrNull(table.table)},
                                           {"noTable", OrNull(impl_->Text(table.why))},
                                           {"problems", impl_->Problems(r.problems)}});
}

void JsonDocument::AddMultipleIndex(const std::string& path, const MdxRecord& r, const std::vector<JsonTable>& tables) {
  Json tags = Json::array();
  for (size_t i = 0; i < r.tags.size(); ++i) {
    const MdxTagRecord& t = r.tags[i];
    JsonTable table = i < tables.size() ? tables[i] : JsonTable{};
    const char* source = t.source == 2 ? "tag" : t.source == 1 ? "index" : nullptr;
    tags.push_back(Json{{"name", impl_->Text(t.name)},
                        {"key", impl_->Text(t.key)},
                        {"type", Letter(t.type)},
                        {"source", source ? Json(source) : Json(nullptr)},
                        {"unique", t.unique},
                        {"descending", t.descending},
                        {"table", OrNull(table.table)},
                        {"noTable", OrNull(impl_->Text(table.why))}});
  }
  impl_->Section("multipleIndexes")
      .push_back(Json{{"path", FileNameText(path, impl_->page)},
                      {"database", impl_->Text(r.database)},
                      {"announcedTags", r.announcedTags},
                      {"tags", std::move(tags)},
                      {"problems", impl_->Problems(r.problems)}});
}

void JsonDocument::AddMemoryFile(const std::string& path, const MemoryRecord& r) {
  const char* kind = r.kind == MemoryFileKind::Memory      ? "memory"
                     : r.kind == MemoryFileKind::NotMemory ? "not a memory file"
                                                           : "doubtful";
  Json variables = Json::array();
  for (const MemoryVariable& v : r.variables) {
    Json value;
    switch (v.type) {
      case 'C': value = v.screen ? Json(nullptr) : Json(impl_->Text(v.text)); break;
      case 'N': value = Number(v.number); break;
      case 'D': value = IsoDate(v.number); break;
      case 'L': value = v.logical; break;
      default: value = nullptr; break;
    }
    if (v.row > 0 && !variables.empty() && variables.back()["type"] == "A") {
      Json element = {{"subscripts", v.column > 0 ? Json{v.row, v.column} : Json{v.row}},
                      {"type", Letter(v.type)},
                      {"value", std::move(value)}};
      variables.back()["elements"].push_back(std::move(element));
      continue;
    }
    std::string name = v.name;
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.pop_back();
    Json variable = {
        {"name", impl_->Text(name)}, {"type", Letter(v.type)}, {"scope", v.isPublic ? "public" : "private"}};
    if (v.type == 'A') {
      variable["dimensions"] = v.columns > 0 ? Json{v.rows, v.columns} : Json{v.rows};
      variable["elements"] = Json::array();
    } else {
      variable["value"] = std::move(value);
    }
    if (v.type == 'N') variable["decimals"] = v.decimals;
    if (v.type == 'C') {
      variable["length"] = v.length;
      if (v.truncated) variable["truncated"] = true;
      if (v.screen) variable["screen"] = true;
    }
    variables.push_back(std::move(variable));
  }
  impl_->Section("memoryFiles")
      .push_back(Json{{"path", FileNameText(path, impl_->page)},
                      {"kind", kind},
                      {"variables", std::move(variables)},
                      {"problems", impl_->Problems(r.problems)}});
}

void JsonDocument::AddReportForm(const std::string& path, const ReportFormRecord& r) {
  Json columns = Json::array();
  for (const FormColumn& c : r.columns) {
    columns.push_back(Json{{"heading", impl_->Optional(c.header)},
                           {"contents", impl_->Text(c.contents)},
                           {"width", c.width},
                           {"totals", c.totals},
                           {"decimals", c.decimals}});
  }
  impl_->Section("reportForms")
      .push_back(Json{{"path", FileNameText(path, impl_->page)},
                      {"title", impl_->Optional(r.title)},
                      {"groups", Json{{"key", impl_->Optional(r.group)},
                                      {"heading", impl_->Optional(r.groupHeader)},
                                      {"subgroupKey", impl_->Optional(r.subgroup)},
                                      {"subgroupHeading", impl_->Optional(r.subHeader)}}},
                      {"page", Json{{"width", r.pageWidth},
                                    {"length", r.pageLength},
                                    {"leftMargin", r.leftMargin},
                                    {"rightMargin", r.rightMargin},
                                    {"doubleSpace", r.doubleSpace},
                                    {"summaryOnly", r.summaryOnly},
                                    {"groupPage", r.groupPage},
                                    {"ejectBefore", r.ejectBefore},
                                    {"ejectAfter", r.ejectAfter},
                                    {"plainPage", r.plainPage}}},
                      {"columnCount", r.columnCount},
                      {"columns", std::move(columns)},
                      {"problems", impl_->Problems(r.problems)}});
}

void JsonDocument::AddLabelForm(const std::string& path, const LabelFormRecord& r) {
  Json lines = Json::array();
  for (const std::string& line : r.lines) lines.push_back(impl_->Text(line));
  impl_->Section("labelForms")
      .push_back(Json{{"path", FileNameText(path, impl_->page)},
                      {"width", r.width},
                      {"height", r.height},
                      {"leftMargin", r.leftMargin},
                      {"linesBetween", r.linesBetween},
                      {"spacesBetween", r.spacesBetween},
                      {"across", r.across},
                      {"lines", std::move(lines)},
                      {"problems", impl_->Problems(r.problems)}});
}

void JsonDocument::AddView(const std::string& path, const ViewRecord& r) {
  Json areas = Json::array();
  for (const AreaRecord& a : r.areas) {
    Json indexes = Json::array();
    for (const std::string& i : a.indexFiles) indexes.push_back(impl_->Text(i));
    Json area = {
        {"area", a.number + 1},
        {"selected", a.number == r.selected},
        {"database", impl_->Text(a.database)},
        {"alias", impl_->Text(a.alias)},
        {"indexes", std::move(indexes)},
        {"format", OrNull(impl_->Text(a.formatFile))},
        {"relation", a.related ? Json{{"into", impl_->Text(a.relatedInto)}, {"expression", impl_->Text(a.relationText)}}
                               : Json(nullptr)},
        {"filter", OrNull(impl_->Text(a.filterText))}};
    areas.push_back(std::move(area));
  }
  Json fields = Json::array();
  for (const std::string& f : r.fields) fields.push_back(impl_->Text(f));
  impl_->Section("views").push_back(Json{{"path", FileNameText(path, impl_->page)},
                                         {"areas", std::move(areas)},
                                         {"fields", std::move(fields)},
                                         {"problems", impl_->Problems(r.problems)}});
}

void JsonDocument::AddScreen(const std::string& path, const ScreenRecord& r) {
  Json says = Json::array();
  Json gets = Json::array();
  Json boxes = Json::array();
  for (const ScreenCommand& c : r.commands) {
    switch (c.kind) {
      case ScreenCommandKind::Say: {
        Json say = {{"line", c.line}, {"row", c.row}, {"column", c.col}};
        if (c.literal) {
          say["text"] = impl_->Text(c.text);
        } else if (c.chr) {
          say["code"] = c.code;
        } else {
          say["expression"] = impl_->Text(c.text);
        }
        says.push_back(std::move(say));
        break;
      }
      case ScreenCommandKind::Replicate: {
        Json say = {{"line", c.line}, {"row", c.row}, {"column", c.col}};
        if (c.chr) {
          say["code"] = c.code;
        } else {
          say["text"] = impl_->Text(c.text);
        }
        say["repeat"] = c.count;
        says.push_back(std::move(say));
        break;
      }
      case ScreenCommandKind::Get:
        gets.push_back(Json{{"line", c.line}, {"row", c.row}, {"column", c.col}, {"variable", impl_->Text(c.text)}});
        break;
      case ScreenCommandKind::Box:
        if (!c.complete) break;
        boxes.push_back(Json{{"line", c.line},
                             {"top", c.row},
                             {"left", c.col},
                             {"bottom", c.row2},
                             {"right", c.col2},
                             {"double", c.isDouble}});
        break;
    }
  }
  impl_->Section("screens").push_back(Json{{"path", FileNameText(path, impl_->page)},
                                           {"stopsAtRead", r.stopsAtRead},
                                           {"says", std::move(says)},
                                           {"gets", std::move(gets)},
                                           {"boxes", std::move(boxes)}});
}

void JsonDocument::AddSymbols(const Model& model, const DataModel& data) {
  SectionText& list = impl_->Section("symbols");
  // Each file's name as the document writes it, made once.
  std::vector<std::optional<Json>> fileNames(model.files.size());
  for (const SymbolEntry& e : Symbols(model)) {
    Json tables = Json::array();
    for (int t : e.tables) tables.push_back(FileNameText(data.tables[static_cast<size_t>(t)].name, impl_->page));
    Json declarations = Json::array();
    for (const std::string& d : e.declarations) declarations.push_back(d);
    Json uses = Json::array();
    for (int i : e.uses) {
      const NameUse& u = model.names[static_cast<size_t>(i)];
      std::optional<Json>& fileName = fileNames[static_cast<size_t>(u.file)];
      if (!fileName) fileName = FileNameText(model.files[static_cast<size_t>(u.file)].name, impl_->page);
      Json use = {{"file", *fileName}, {"line", u.line}, {"kind", UseKindName(u.kind)}};
      if (u.alias) use["alias"] = impl_->Text(model.AliasOf(u).text());
      if (u.macro) use["macro"] = true;
      uses.push_back(std::move(use));
    }
    const char* what = e.what == NameClass::Variable ? "variable"
                       : e.what == NameClass::Field  ? "field"
                                                     : "field or variable";
    Json flags = Json::array();
    if (e.assignedNeverRead) flags.push_back("assigned, never read");
    if (e.readNeverAssigned) flags.push_back("read, never assigned");
    list.push_back(Json{{"name", impl_->Text(e.name)},
                        {"what", what},
                        {"description", impl_->Text(SymbolDescription(e, data))},
                        {"tables", std::move(tables)},
                        {"declarations", std::move(declarations)},
                        {"uses", std::move(uses)},
                        {"flags", std::move(flags)}});
  }
}

void JsonDocument::AddProblem(const std::string& path, const std::string& problem) {
  impl_->Section("problems").push_back(Json{{"file", FileNameText(path, impl_->page)}, {"problem", problem}});
}

void JsonDocument::Write(const std::function<void(std::string_view)>& sink) const {
  // The layout of nlohmann's dump with an indent of 2, the sections' items
  // written as they came.  Every text went through the code page: the
  // replacement handler never has work to do.
  sink("{\n");
  for (const char* key : {"vexo", "run"}) {
    std::string value;
    SectionText::Indent(impl_->head[key].dump(2, ' ', false, Json::error_handler_t::replace), 2, value);
    sink("  \"" + std::string(key) + "\": " + value.substr(2) + ",\n");
  }
  for (size_t i = 0; i < std::size(kSections); ++i) {
    const SectionText& s = impl_->sections[i];
    sink("  \"" + std::string(kSections[i]) + "\": ");
    if (s.count == 0) {
      sink("[]");
    } else {
      sink("[\n");
      sink(s.text);
      sink("\n  ]");
    }
    sink(i + 1 < std::size(kSections) ? ",\n" : "\n");
  }
  sink("}\n");
}

std::string JsonDocument::Text() const {
  std::string out;
  Write([&out](std::string_view piece) { out += piece; });
  return out;
}

}  // namespace vexo
