// A database's page: its header, structure, indexes and the programs
// that open it.
#include "views/site/site.h"

#include <algorithm>

#include "platform/files.h"

namespace vexo {

/// The programs that open a table, grouped by program, each line linked.
std::string HtmlSite::Impl::UsedBy(const std::string& path, const std::string& base) const {
  // Collects line numbers per file of the model from both lookups, then writes one list item per
  // file; the map keeps the files in the order of their model index.
  const Model& model = app.model;
  std::map<int, std::vector<uint32_t>> lines;
  // A use may be recorded under the full path, marked by a leading newline, or under the bare base
  // name. The newline keeps the two sorts of key apart in one map. Both are looked up, since a
  // file can use the table in either way.
  for (const std::string& key : {"\n" + path, base}) {
    auto uses = tableUses.find(key);
    if (uses == tableUses.end()) continue;
    for (const auto& [file, list] : uses->second) lines[file].insert(lines[file].end(), list.begin(), list.end());
  }
  if (lines.empty()) return "<h2>Programs that use it</h2>\n<p>No program of the application names it.</p>\n";
  std::string html = "<h2>Programs that use it</h2>\n<ul>\n";
  for (auto& [file, list] : lines) {
    // The same line may come from both keys, and std::unique drops only neighbours that are equal,
    // so the list is sorted first: 12, 7, 12 becomes 7, 12.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    std::string places;
    for (uint32_t line : list) places += (places.empty() ? "" : ", ") + LineNumberLink(file, line);
    // A negative index means that the model's file has no counterpart among the application's
    // files; its name is then shown without a link.
    int f = modelFileToApp[static_cast<size_t>(file)];
    html += "<li>" + (f >= 0 ? FileLink(f) : Name(model.files[static_cast<size_t>(file)].name)) +
            (list.size() == 1 ? ": line " : ": lines ") + places + "</li>\n";
  }
  return html + "</ul>\n";
}

// The key pairs the field's name in upper case with the table's index, so fields of one name in
// two tables stay separate symbols. The result is an index into symbolPage, or -1 when there is no
// such symbol.
int HtmlSite::Impl::SymbolOfField(const std::string& field, int table) const {
  auto found = fieldSymbol.find(std::make_pair(UpperAscii(field), table));
  return found == fieldSymbol.end() ? -1 : found->second;
}

// Compares paths exactly and returns the first match as an index into app.data.tables, or -1.
// DatabasePage needs that -1 to leave out field links and index rows.
int HtmlSite::Impl::TableOfFile(const ApplicationFile& file) const {
  for (size_t t = 0; t < app.data.tables.size(); ++t) {
    if (app.data.tables[t].path == file.diskPath) return static_cast<int>(t);
  }
  return -1;
}

std::string HtmlSite::Impl::DatabasePage(int f, const DatabaseRecord& r) const {
  const ApplicationFile& file = app.files[static_cast<size_t>(f)];
  std::string body = Heading(f, "database");
  // The parts come from the record and may be out of range, so they are clamped before they are
  // formatted: a month of 130 becomes 99, while 13 stays 13 and is shown as it is.
  std::string date =
      IsoDateText(UpdateYearOf(std::clamp(r.year, 0, 255)), std::clamp(r.month, 0, 99), std::clamp(r.day, 0, 99));
  body += "<table>\n<tr><th>Kind</th><td>" + HtmlEscaped(DatabaseVersionName(r.version)) +
          "</td></tr>\n<tr><th>Records</th><td class=\"num\">" + std::to_string(r.records) +
          "</td></tr>\n<tr><th>Last update</th><td>" + date +
          "</td></tr>\n<tr><th>Record length</th><td class=\"num\">" + std::to_string(r.recordLength) +
          "</td></tr>\n<tr><th>Header length</th><td class=\"num\">" + std::to_string(r.headerLength) +
          "</td></tr>\n</table>\n";
  int table = TableOfFile(file);
  body +=
      "<h2>Structure</h2>\n<table>\n<tr><th>#</th><th>Field</th><th>Type</th><th>Width</th><th>Dec</th>"
      "<th>Offset</th><th>Tag</th></tr>\n";
  for (size_t k = 0; k < r.fields.size(); ++k) {
    const FieldRecord& field = r.fields[k];
    // A field is linked only when the table is known and a symbol exists for it; otherwise s is -1
    // and must not be used to index symbolPage.
    int s = table >= 0 ? SymbolOfField(field.name, table) : -1;
    std::string name =
        s >= 0 ? Link(UrlEncoded(symbolPage[static_cast<size_t>(s)]), Text(field.name)) : Text(field.name);
    body += "<tr><td class=\"num\">" + std::to_string(k + 1) + "</td><td class=\"mono\">" + name + "</td><td>" +
            HtmlEscaped(FieldTypeName(field.type, r.version)) + "</td><td class=\"num\">" +
            std::to_string(field.width) + "</td><td class=\"num\">" + std::to_string(field.decimals) +
            "</td><td class=\"num\">" + std::to_string(field.offset) + "</td><td>" + (field.mdxTag ? "yes" : "") +
            "</td></tr>\n";
  }
  body += "</table>\n";
  std::string indexes;
  for (const IndexOfTable& index : app.data.indexes) {
    // The test for a negative table comes first, or an index whose own table is -1 would count as
    // belonging to a database that was not found.
    if (table < 0 || index.table != table) continue;
    auto where = fileAtPath.find(index.path);
    // The end test has to precede the use of the iterator. An empty filePage entry means that the
    // index file has no page, so its name stays plain text.
    int at = where != fileAtPath.end() && !filePage[static_cast<size_t>(where->second)].empty() ? where->second : -1;
    std::string name = Name(index.name) + (index.tag.empty() ? "" : " tag " + Text(index.tag));
    indexes += "<tr><td>" + (at >= 0 ? Link(PageHref(at), name) : name) + "</td><td class=\"mono\">" + Text(index.key) +
               "</td><td class=\"mono\">" + Text(index.forCondition) + "</td><td>" + (index.unique ? "unique" : "") +
               (index.unique && index.descending ? ", " : "") + (index.descending ? "descending" : "") + "</td></tr>\n";
  }
  body += "<h2>Indexes on it</h2>\n";
  body += indexes.empty()
              ? "<p>No index of the application is on it.</p>\n"
              : "<table>\n<tr><th>Index</th><th>Key</th><th>For</th><td></td></tr>\n" + indexes + "</table>\n";
  // Both forms of the name are passed because UsedBy looks under each of them.
  body += UsedBy(file.diskPath, BaseOfTarget(file.facts.name));
  return Page(Name(file.facts.name), body);
}

}  // namespace vexo
