// The front page (the application at a glance) and the search index.
#include "views/site/site.h"

#include <nlohmann/json.hpp>

#include "platform/files.h"

namespace vexo {

// The text in none is inserted without escaping, so callers must pass markup that is ready for the
// page; here they pass literals.
std::string HtmlSite::Impl::DefinitionList(const std::vector<int>& list, const char* none) const {
  if (list.empty()) return std::string("<p>") + none + "</p>\n";
  std::string html = "<ul class=\"files\">\n";
  for (int d : list) {
    const Definition& def = app.model.definitions[static_cast<size_t>(d)];
    // The upper-case name goes into a quoted attribute and is therefore escaped separately from
    // the link text.
    html += "<li data-name=\"" + HtmlEscaped(UpperAscii(FileNameText(def.name, page))) + "\">" + DefinitionLink(d);
    // Procedures, methods and functions are followed by the file that holds them; a program is
    // shown by its link alone.
    if (def.kind != DefinitionKind::Program) {
      html += " <span class=\"what\">in " + Name(app.model.files[static_cast<size_t>(def.file)].name) + "</span>";
    }
    html += "</li>\n";
  }
  return html + "</ul>\n";
}

// Picks a short text by the type of the file's record. An empty result tells FrontPage to leave
// out the summary's span.
std::string HtmlSite::Impl::Summary(int f) const {
  const ApplicationFile& file = app.files[static_cast<size_t>(f)];
  // The branches have to be if constexpr, because each one uses members that other record types
  // need not have. The return type is spelled out because some branches give a string and one a
  // literal.
  return std::visit(
      [&](const auto& r) -> std::string {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, DatabaseRecord>) {
          return Counted(r.records, "record", "records") + ", " + Counted(r.fields.size(), "field", "fields");
        } else if constexpr (std::is_same_v<T, IndexRecord>) {
          return "on <span class=\"mono\">" + Text(r.key) + "</span>";
        } else if constexpr (std::is_same_v<T, MdxRecord>) {
          return Counted(r.tags.size(), "tag", "tags");
        } else if constexpr (std::is_same_v<T, MemoryRecord>) {
          return Counted(r.variables.size(), "variable", "variables");
        } else if constexpr (std::is_same_v<T, ScreenRecord>) {
          return Counted(r.commands.size(), "command", "commands");
        } else {
          if (file.facts.kind == "undocumented") return Text(file.facts.group);
          return "";
        }
      },
      file.record);
}

std::string HtmlSite::Impl::FrontPage() const {
  const Model& model = app.model;
  std::map<std::string, int> counts;
  // Counts start at zero when a kind is first met, so the map holds only kinds that occur. The
  // table below asks with find, which adds no empty entries.
  for (const ApplicationFile& file : app.files) ++counts[file.facts.kind];
  std::string body = "<h1>The application at a glance</h1>\n";
  body += "<p class=\"meta\">" + Counted(app.files.size(), "file", "files") + ", " +
          Counted(model.definitions.size(), "routine or program", "routines and programs") + ", " +
          Counted(symbols.size(), "name", "names") + ".</p>\n";
  body +=
      "<div id=\"search\" hidden><label for=\"search-text\">Find a file, routine, name or text of the code: "
      "</label><input id=\"search-text\" type=\"search\" autocomplete=\"off\"> <label><input "
      "id=\"search-whole\" type=\"checkbox\"> whole words</label><ul id=\"found\"></ul>"
      "<div id=\"code-found\" aria-live=\"polite\"></div></div>\n";
  body += "<table>\n<tr><th>Kind</th><th>Files</th></tr>\n";
  // The order is that of kKinds, not of the map. Each link's target is the heading written near
  // the end of this function for the same kind; both depend on facts.kind, so a kind with a row
  // here has a heading there.
  for (const KindLabel& k : kKinds) {
    auto found = counts.find(k.kind);
    if (found == counts.end()) continue;
    body += "<tr><td><a href=\"#" + std::string(k.kind) + "\">" + k.title + "</a></td><td class=\"num\">" +
            std::to_string(found->second) + "</td></tr>\n";
  }
  body += "</table>\n";
  body += "<h2>Main programs</h2>\n" + DefinitionList(MainPrograms(model), "No program is a main program.");
  // An application with routines can have no root, for example when A and B call each other; the
  // text then says that every routine is called. With no definitions that would mislead, so
  // "None." is used.
  body += "<h2>Roots of the call graph</h2>\n" +
          DefinitionList(CallGraphRoots(model), model.definitions.empty() ? "None." : "Every routine is called.");
  std::string databases;
  for (size_t f = 0; f < app.files.size(); ++f) {
    const ApplicationFile& file = app.files[f];
    // get_if gives null for other record types, so this both picks the databases and reads their
    // counts.
    if (const auto* r = std::get_if<DatabaseRecord>(&file.record)) {
      databases += "<tr><td>" + PathLink(static_cast<int>(f)) + "</td><td class=\"num\">" + std::to_string(r->records) +
                   "</td><td class=\"num\">" + std::to_string(r->fields.size()) + "</td></tr>\n";
    }
  }
  if (!databases.empty()) {
    body += "<h2>Databases</h2>\n<table>\n<tr><th>Database</th><th>Records</th><th>Fields</th></tr>\n" + databases +
            "</table>\n";
  }
  // Gathers three sorts of problem in turn: files that cannot be read, problems noted in a file's
  // record, and names defined more than once. A file can appear under the first two together.
  std::string problems;
  for (size_t f = 0; f < app.files.size(); ++f) {
    const ApplicationFile& file = app.files[f];
    if (!file.readable) problems += "<li>" + Name(file.facts.path) + ": the file cannot be read</li>\n";
    if (const std::vector<std::string>* list = RecordProblems(file.record)) {
      for (const std::string& p : *list)
        problems += "<li>" + PathLink(static_cast<int>(f)) + ": " + Text(p) + "</li>\n";
    }
  }
  // Each entry holds the indexes of definitions that clash; they share one list item, each
  // followed by its file in brackets.
  for (const auto& dup : model.duplicates) {
    std::string places;
    for (int d : dup)
      places += (places.empty() ? "" : ", ") + DefinitionLink(d) + " (" +
                Name(model.files[static_cast<size_t>(model.definitions[static_cast<size_t>(d)].file)].name) + ")";
    problems += "<li>defined more than once: " + places + "</li>\n";
  }
  body += "<h2>Problems found</h2>\n" +
          (problems.empty() ? std::string("<p>None.</p>\n") : "<ul>\n" + problems + "</ul>\n");
  body += "<h2>Every file by kind</h2>\n";
  // Goes through the files once per kind, so within a kind they keep the order of app.files. A
  // kind without files gets no heading.
  for (const KindLabel& k : kKinds) {
    std::string items;
    for (size_t f = 0; f < app.files.size(); ++f) {
      const ApplicationFile& file = app.files[f];
      if (file.facts.kind != k.kind) continue;
      std::string summary = Summary(static_cast<int>(f));
      items += "<li data-name=\"" + HtmlEscaped(UpperAscii(FileNameText(file.facts.name, page))) + "\">" +
               PathLink(static_cast<int>(f)) + (summary.empty() ? "" : " <span class=\"what\">" + summary + "</span>") +
               (file.inSet ? "" : " <span class=\"what\">(found beside the set)</span>") + "</li>\n";
    }
    if (items.empty()) continue;
    body += "<h3 id=\"" + std::string(k.kind) + "\">" + k.title + "</h3>\n<ul class=\"files\">\n" + items + "</ul>\n";
  }
  return Page("The application", body, true);
}

// Writes a script that assigns one array to a global variable. Each entry is an array of name,
// description and page, in that order, which whoever reads VEXO_INDEX depends on.
std::string HtmlSite::Impl::SearchIndex() const {
  nlohmann::json entries = nlohmann::json::array();
  for (size_t f = 0; f < app.files.size(); ++f) {
    // A file without a page is left out, as the entry would have nowhere to lead.
    if (filePage[f].empty()) continue;
    entries.push_back(
        {FileNameText(app.files[f].facts.name, page),
         std::string(LabelOf(app.files[f].facts.kind).one) + " \xC2\xB7 " + FileNameText(app.files[f].facts.path, page),
         UrlEncoded(filePage[f])});
  }
  for (size_t d = 0; d < app.model.definitions.size(); ++d) {
    const Definition& def = app.model.definitions[d];
    // Programs are skipped here because files have their entries from the loop above. A routine
    // without an address is skipped as well.
    if (def.kind == DefinitionKind::Program) continue;
    std::string href = DefinitionHref(static_cast<int>(d));
    if (href.empty()) continue;
    entries.push_back({page.ToUtf8(def.name),
                       std::string(def.kind == DefinitionKind::Procedure ? "procedure in "
                                   : def.kind == DefinitionKind::Method  ? "method in "
                                                                         : "function in ") +
                           FileNameText(app.model.files[static_cast<size_t>(def.file)].name, page),
                       href});
  }
  // symbolPage runs parallel to symbols, so one index serves both.
  for (size_t s = 0; s < symbols.size(); ++s) {
    entries.push_back({page.ToUtf8(symbols[s].name), page.ToUtf8(SymbolDescription(symbols[s], app.data)),
                       UrlEncoded(symbolPage[s])});
  }
  // By default dump throws on invalid UTF-8; the replace handler puts a replacement character
  // there, so one bad name cannot stop the index. The indent of -1 writes the array on one line.
  return "// Files, routines and names of the application: [name, what, page].\nvar VEXO_INDEX = " +
         entries.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ";\n";
}

}  // namespace vexo
