// The pages of lists across the application: the dead code, what is
// missing, and the tables with the programs that open them.
#include <map>
#include <set>

#include "views/site/site.h"

namespace vexo {

/// The routines and programs no main program or executable reaches, each
/// with why: nobody calls it, or only dead code does.
std::string HtmlSite::Impl::DeadCodePage() const {
  const Model& model = app.model;
  // The starting points are the main programs and the programs of each executable. A program may
  // be in both lists.
  std::vector<int> roots = MainPrograms(model);
  for (const Executable& e : model.executables) roots.insert(roots.end(), e.programs.begin(), e.programs.end());
  // Holds one flag per definition, under the same index as model.definitions and callersOf.
  std::vector<bool> reached = Reached(model, roots);
  std::string rows;
  size_t dead = 0;
  for (size_t d = 0; d < model.definitions.size(); ++d) {
    if (reached[d]) continue;
    ++dead;
    const Definition& def = model.definitions[d];
    // A caller that were reached would make this definition reached too, so any callers of an
    // unreached one are dead themselves. Two routines that only call each other are both reported
    // as called from dead code. This holds as long as Reached follows the same calls that
    // callersOf records.
    bool called = !callersOf[d].empty();
    int f = modelFileToApp[static_cast<size_t>(def.file)];
    rows += "<tr><td class=\"mono\">" + DefinitionLink(static_cast<int>(d)) + "</td><td>" +
            (f >= 0 ? PathLink(f) : Name(model.files[static_cast<size_t>(def.file)].path)) + "</td><td>" +
            (called ? "called only from dead code" : "no callers") + "</td></tr>\n";
  }
  std::string body =
      "<h1>Dead code</h1>\n<p class=\"meta\">The routines and programs that no main program and no executable of a "
      "link script reaches: " +
      Counted(dead, "routine or program", "routines and programs") + " of " + std::to_string(model.definitions.size()) +
      ".</p>\n";
  body += rows.empty() ? "<p>None: every routine and program is reached.</p>\n"
                       : "<table>\n<tr><th>Routine or program</th><th>In</th><th>Why</th></tr>\n" + rows + "</table>\n";
  return Page("Dead code", body);
}

/// Calls of routines defined nowhere, files the programs name that are not
/// in the application, and names that lead out of it.
std::string HtmlSite::Impl::MissingPage() const {
  const Model& model = app.model;
  // The maps sort the names and gather the references to each. They keep indexes into
  // model.references, so the places can be linked later.
  std::map<std::string, std::vector<int>> calls, files, outside;
  for (size_t i = 0; i < model.references.size(); ++i) {
    const Reference& r = model.references[i];
    // Without a file there is no place to link, a macro's target is not a fixed name, and an empty
    // target has nothing to show.
    if (r.file < 0 || r.macro || r.target.empty()) continue;
    bool routine = r.kind == ReferenceKind::Do || r.kind == ReferenceKind::SetKey || r.kind == ReferenceKind::OnEvent;
    // The order of the tests decides the list, and a reference goes into one at most. Calls that
    // are not resolved come first, then names that lead outside, then files. A DO whose target was
    // found outside goes to the second list unless IsUnresolvedCall claims it.
    if (IsUnresolvedCall(r) || (routine && r.to < 0 && r.found != Reference::kOutside)) {
      calls[r.target].push_back(static_cast<int>(i));
    } else if (r.found == Reference::kOutside) {
      outside[r.target].push_back(static_cast<int>(i));
    } else if (*GroupOfReference(r.kind) && r.kind != ReferenceKind::CopyTo && r.kind != ReferenceKind::SaveTo &&
               FileOfReference(r) < 0) {
      // The kind is part of the key, so one name used in two ways gets two rows. The newline
      // separates the parts for the code that shows them.
      files[std::string(ReferenceKindName(r.kind)) + "\n" + r.target].push_back(static_cast<int>(i));
    }
  }
  auto list = [&](const std::map<std::string, std::vector<int>>& groups, const char* head, const char* none) {
    std::string html = std::string("<h2>") + head + "</h2>\n";
    if (groups.empty()) return html + "<p>" + none + "</p>\n";
    html += "<table>\n<tr><th>Name</th><th>Named at</th></tr>\n";
    for (const auto& [key, refs] : groups) {
      // Splits at the first newline and turns kind and name into the name followed by the kind in
      // brackets. Keys of the other two maps are bare targets and are shown whole.
      size_t cut = key.find('\n');
      std::string shown = cut == std::string::npos ? Text(key)
                                                   : Text(key.substr(cut + 1)) + " <span class=\"what\">(" +
                                                         Text(key.substr(0, cut)) + ")</span>";
      std::string places;
      for (int i : refs) {
        const Reference& r = model.references[static_cast<size_t>(i)];
        places += (places.empty() ? "" : ", ") + PlaceLink(r.file, r.line);
      }
      html.append("<tr><td class=\"mono\">").append(shown).append("</td><td>").append(places).append("</td></tr>\n");
    }
    return html + "</table>\n";
  };
  std::string body = "<h1>Missing</h1>\n<p class=\"meta\">What the programs name and the application lacks.</p>\n";
  body += list(calls, "Calls of routines defined nowhere", "None: every call reaches a routine or a built-in.");
  body += list(files, "Files read and not in the application", "None: every file read is in the application.");
  body += list(outside, "Names that lead out of the application", "None.");
  return Page("Missing", body);
}

/// Each table of the application with the programs that open it.
std::string HtmlSite::Impl::TablesPage() const {
  // Makes one row per file that holds a database record, in the order of app.files; r is null for
  // the others.
  const Model& model = app.model;
  std::string rows;
  size_t count = 0;
  for (size_t f = 0; f < app.files.size(); ++f) {
    const ApplicationFile& file = app.files[f];
    const auto* r = std::get_if<DatabaseRecord>(&file.record);
    if (!r) continue;
    ++count;
    std::map<int, std::vector<uint32_t>> lines;
    // Looks under the marked full path and the base name, as UsedBy does, and joins the lines of
    // each program from both.
    for (const std::string& key : {"\n" + file.diskPath, BaseOfTarget(file.facts.name)}) {
      auto uses = tableUses.find(key);
      if (uses == tableUses.end()) continue;
      for (const auto& [at, list] : uses->second) lines[at].insert(lines[at].end(), list.begin(), list.end());
    }
    std::string opens;
    for (auto& [at, list] : lines) {
      // Sorting brings repeated lines together for std::unique. It must come before the size test
      // below, which chooses between "line" and "lines": 30 and 30 count as one line.
      std::sort(list.begin(), list.end());
      list.erase(std::unique(list.begin(), list.end()), list.end());
      std::string places;
      for (uint32_t line : list) places += (places.empty() ? "" : ", ") + LineNumberLink(at, line);
      // The keys of lines are indexes of the model's files and must be translated before PathLink
      // can take them; a negative result leaves the path without a link.
      int program = modelFileToApp[static_cast<size_t>(at)];
      opens += (opens.empty() ? "" : "<br>") +
               (program >= 0 ? PathLink(program) : Name(model.files[static_cast<size_t>(at)].path)) +
               (list.size() == 1 ? ": line " : ": lines ") + places;
    }
    // A table that nothing opens keeps its row and says so, which makes unused tables visible.
    rows += "<tr><td>" + PathLink(static_cast<int>(f)) + "</td><td class=\"num\">" + std::to_string(r->records) +
            "</td><td class=\"num\">" + std::to_string(r->fields.size()) + "</td><td>" +
            (opens.empty() ? std::string("no program") : opens) + "</td></tr>\n";
  }
  std::string body = "<h1>Tables</h1>\n<p class=\"meta\">" + Counted(count, "table", "tables") +
                     " of the application, each with the programs that open it (USE, APPEND FROM, COPY TO).</p>\n";
  body += rows.empty() ? "<p>The application has no table.</p>\n"
                       : "<table>\n<tr><th>Table</th><th>Records</th><th>Fields</th><th>Opened by</th></tr>\n" + rows +
                             "</table>\n";
  return Page("Tables", body);
}

}  // namespace vexo
