// A page per name (variable or field) with its uses, and the list of names.
#include "views/site/site.h"

#include <set>

namespace vexo {

/// A name's page: what it is, once for each meaning (a field: each table
/// that has it once, with its path, type and width), then its uses, a row
/// for each program.
std::string HtmlSite::Impl::SymbolPage(size_t s) const {
  const SymbolEntry& e = symbols[s];
  const Model& model = app.model;
  std::string body = "<h1 class=\"mono\">" + Text(e.name) + "</h1>\n";
  if (e.what == NameClass::Variable) {
    body += "<p class=\"meta\">" + Text(SymbolDescription(e, app.data)) + "</p>\n";
  } else {
    // Holds the paths already given a row, so a table listed twice in e.tables appears once. Its
    // size also picks the heading further down: one distinct path gives "Table", more give
    // "Tables".
    std::set<std::string> seen;
    std::string rows;
    for (int t : e.tables) {
      const TableFile& table = app.data.tables[static_cast<size_t>(t)];
      if (!seen.insert(table.path).second) continue;
      auto at = fileAtPath.find(table.path);
      // -1 stands for a table whose path is not among the application's files. It then gets its
      // bare name instead of a link.
      int f = at == fileAtPath.end() ? -1 : at->second;
      int field = table.FieldNamed(e.name);
      rows += "<tr><td>" + (f >= 0 ? PathLink(f) : Name(table.name)) + "</td>";
      // A negative index must not reach the fields lookup below. The one cell spans three columns,
      // so the row still fills the four of the heading.
      if (field < 0) {
        rows += "<td colspan=\"3\">not a field of it</td></tr>\n";
        continue;
      }
      const FieldRecord& r = table.record.fields[static_cast<size_t>(field)];
      rows += "<td>" + HtmlEscaped(FieldTypeName(r.type, table.record.version)) + "</td><td class=\"num\">" +
              std::to_string(r.width) + "</td><td class=\"num\">" + std::to_string(r.decimals) + "</td></tr>\n";
    }
    body += std::string("<p class=\"meta\">") +
            (e.what == NameClass::Field ? "field" : "field or variable: a field of the tables below, or a variable") +
            "</p>\n";
    body += rows.empty() ? "<p>No table of the application has it.</p>\n"
                         : std::string("<h2>") + (seen.size() == 1 ? "Table" : "Tables") +
                               "</h2>\n<table>\n<tr><th>Table</th><th>Type</th><th>Width</th><th>Dec</th></tr>\n" +
                               rows + "</table>\n";
  }
  if (e.assignedNeverRead) body += "<p class=\"note\">Assigned but never read.</p>\n";
  if (e.readNeverAssigned) body += "<p class=\"note\">Read but never assigned.</p>\n";
  // Groups the uses by model file. The map puts the programs in index order, and the uses within
  // one keep their order in e.uses.
  std::map<int, std::vector<int>> byFile;
  for (int u : e.uses) byFile[model.names[static_cast<size_t>(u)].file].push_back(u);
  body += "<h2>Uses</h2>\n<table>\n<tr><th>Program</th><th>Uses</th></tr>\n";
  for (const auto& [file, uses] : byFile) {
    // The model and the application number their files separately, and the page links need the
    // application's number. A negative one means there is no page to link, so the path and the
    // line numbers are written as plain text.
    int f = modelFileToApp[static_cast<size_t>(file)];
    body.append("<tr><td>")
        .append(f >= 0 ? PathLink(f) : Name(model.files[static_cast<size_t>(file)].path))
        .append("</td><td>");
    bool first = true;
    for (int u : uses) {
      const NameUse& use = model.names[static_cast<size_t>(u)];
      std::string kind = UseKindName(use.kind);
      if (use.kind == UseKind::Declared && use.declaration != Declaration::None) {
        kind += " " + std::string(DeclarationName(use.declaration));
      }
      // Gives for example "as CUST->NAME". The ">" and the names are still raw here, and
      // AppendText escapes the whole kind at the end of the loop.
      if (use.alias) kind += " as " + model.AliasOf(use).text() + "->" + use.name.text();
      if (use.macro) kind += " (macro)";
      if (!first) body += ", ";
      first = false;
      body += "line ";
      std::string number = std::to_string(use.line);
      if (f >= 0) {
        body += "<a href=\"";
        AppendPageHref(body, f, use.line);
        body.append("\">").append(number).append("</a>");
      } else {
        body += number;
      }
      body += " ";
      AppendText(body, kind);
    }
    body += "</td></tr>\n";
  }
  return Page(Text(e.name), body + "</table>\n");
}

// Writes a row for each entry in the order of symbols, so the "alphabetical" in the text holds
// only while symbols is kept sorted. symbolPage runs parallel to symbols: index s means the same
// name in both.
std::string HtmlSite::Impl::NamesPage() const {
  std::string rows;
  for (size_t s = 0; s < symbols.size(); ++s) {
    const SymbolEntry& e = symbols[s];
    // One flag at most is shown. If both were set, "assigned, never read" would win.
    std::string flags = e.assignedNeverRead   ? "assigned, never read"
                        : e.readNeverAssigned ? "read, never assigned"
                                              : "";
    rows += "<tr><td class=\"mono\">" + Link(UrlEncoded(symbolPage[s]), Text(e.name)) + "</td><td>" +
            Text(SymbolDescription(e, app.data)) + "</td><td class=\"num\">" + std::to_string(e.uses.size()) +
            "</td><td class=\"flag\">" + flags + "</td></tr>\n";
  }
  std::string body =
      "<h1>Names</h1>\n<p class=\"meta\">Every variable and field the programs name, "
      "alphabetical.</p>\n";
  body += symbols.empty()
              ? "<p>The programs name no variable or field.</p>\n"
              : "<table>\n<tr><th>Name</th><th>What</th><th>Uses</th><td></td></tr>\n" + rows + "</table>\n";
  return Page("Names", body);
}

}  // namespace vexo
