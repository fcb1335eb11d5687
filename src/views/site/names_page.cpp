// A page per name (variable or field) with its uses, and the list of names.
#include "views/site/site.h"

namespace vexo {

std::string HtmlSite::Impl::SymbolPage(size_t s) const {
  const SymbolEntry& e = symbols[s];
  const Model& model = app.model;
  std::string body = "<h1 class=\"mono\">" + Text(e.name) + "</h1>\n<p class=\"meta\">" +
                     Text(SymbolDescription(e, app.data)) + "</p>\n";
  if (e.assignedNeverRead) body += "<p class=\"note\">Assigned but never read.</p>\n";
  if (e.readNeverAssigned) body += "<p class=\"note\">Read but never assigned.</p>\n";
  for (int t : e.tables) {
    const TableFile& table = app.data.tables[static_cast<size_t>(t)];
    auto found = byGroupAndBase.find("database:" + table.base);
    if (found != byGroupAndBase.end()) body += "<p>Database: " + FileLink(found->second) + "</p>\n";
  }
  std::map<int, std::vector<int>> byFile;
  for (int u : e.uses) byFile[model.names[static_cast<size_t>(u)].file].push_back(u);
  body += "<h2>Uses</h2>\n<table>\n<tr><th>Program</th><th>Line</th><th>Use</th></tr>\n";
  for (const auto& [file, uses] : byFile) {
    int f = modelFileToApp[static_cast<size_t>(file)];
    std::string program = f >= 0 ? FileLink(f) : Name(model.files[static_cast<size_t>(file)].name);
    for (int u : uses) {
      const NameUse& use = model.names[static_cast<size_t>(u)];
      std::string kind = UseKindName(use.kind);
      if (use.kind == UseKind::Declared && use.declaration != Declaration::None) {
        kind += " " + std::string(DeclarationName(use.declaration));
      }
      if (use.alias) kind += " as " + model.AliasOf(use).text() + "->" + use.name.text();
      if (use.macro) kind += " (macro)";
      body.append("<tr><td>").append(program).append("</td><td class=\"num\">");
      std::string number = std::to_string(use.line);
      if (f >= 0) {
        body += "<a href=\"";
        AppendPageHref(body, f, use.line);
        body.append("\">").append(number).append("</a>");
      } else {
        body += number;
      }
      body += "</td><td>";
      AppendText(body, kind);
      body += "</td></tr>\n";
    }
  }
  return Page(Text(e.name), body + "</table>\n");
}

std::string HtmlSite::Impl::NamesPage() const {
  std::string rows;
  for (size_t s = 0; s < symbols.size(); ++s) {
    const SymbolEntry& e = symbols[s];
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
              : "<table>\n<tr><th>Name</th><th>What</th><th>Uses</th><th></th></tr>\n" + rows + "</table>\n";
  return Page("Names", body);
}

}  // namespace vexo
