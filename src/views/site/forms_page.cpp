// The pages of report and label forms, views and screen formats.
#include "views/site/site.h"

namespace vexo {

// A missing text and an empty one look different: no value gives a fixed mark, while a present but
// empty string gives an empty span.
std::string HtmlSite::Impl::Optional(const std::optional<std::string>& text) const {
  return text ? "<span class=\"mono\">" + Text(*text) + "</span>" : "\xE2\x80\x94";
}

// Writes the form's settings as one table and its columns as another. Title, group and heading
// texts go through Optional, so a part the form lacks still has its row.
std::string HtmlSite::Impl::ReportFormPage(int f, const ReportFormRecord& r) const {
  const ApplicationFile& file = app.files[static_cast<size_t>(f)];
  std::string body = Heading(f, "report form");
  // In the options cell each flag that is set adds a phrase with its own "; ", so double spacing
  // with eject after reads "double spaced; eject after; ". With no flag set the cell is empty.
  body += "<table>\n<tr><th>Title</th><td>" + Optional(r.title) + "</td></tr>\n<tr><th>Group on</th><td>" +
          Optional(r.group) + "</td></tr>\n<tr><th>Group heading</th><td>" + Optional(r.groupHeader) +
          "</td></tr>\n<tr><th>Subgroup on</th><td>" + Optional(r.subgroup) +
          "</td></tr>\n<tr><th>Subgroup heading</th><td>" + Optional(r.subHeader) + "</td></tr>\n" +
          "<tr><th>Page</th><td>" + std::to_string(r.pageWidth) + " wide, " + std::to_string(r.pageLength) +
          " long, margins " + std::to_string(r.leftMargin) + " and " + std::to_string(r.rightMargin) +
          "</td></tr>\n<tr><th>Options</th><td>" + (r.doubleSpace ? "double spaced; " : "") +
          (r.summaryOnly ? "summary only; " : "") + (r.groupPage ? "a page per group; " : "") +
          (r.ejectBefore ? "eject before; " : "") + (r.ejectAfter ? "eject after; " : "") +
          (r.plainPage ? "plain pages; " : "") + "</td></tr>\n</table>\n";
  body +=
      "<h2>Columns</h2>\n<table>\n<tr><th>#</th><th>Contents</th><th>Heading</th><th>Width</th><th>Dec</th>"
      "<th>Totals</th></tr>\n";
  for (size_t k = 0; k < r.columns.size(); ++k) {
    const FormColumn& c = r.columns[k];
    body += "<tr><td class=\"num\">" + std::to_string(k + 1) + "</td><td class=\"mono\">" + Text(c.contents) +
            "</td><td>" + Optional(c.header) + "</td><td class=\"num\">" + std::to_string(c.width) +
            "</td><td class=\"num\">" + std::to_string(c.decimals) + "</td><td>" + (c.totals ? "yes" : "") +
            "</td></tr>\n";
  }
  return Page(Name(file.facts.name), body + "</table>\n");
}

// Puts the label's measures into one sentence and its lines into a table numbered from 1. An empty
// line of the label keeps its row, so the numbers match the positions in r.lines.
std::string HtmlSite::Impl::LabelFormPage(int f, const LabelFormRecord& r) const {
  const ApplicationFile& file = app.files[static_cast<size_t>(f)];
  std::string body = Heading(f, "label form");
  body += "<p>Labels " + std::to_string(r.width) + " wide and " + std::to_string(r.height) + " high, " +
          std::to_string(r.across) + " across, left margin " + std::to_string(r.leftMargin) + ", " +
          std::to_string(r.linesBetween) + " lines and " + std::to_string(r.spacesBetween) +
          " spaces between them.</p>\n<table>\n<tr><th>Line</th><th>Contents</th></tr>\n";
  for (size_t k = 0; k < r.lines.size(); ++k) {
    body += "<tr><td class=\"num\">" + std::to_string(k + 1) + "</td><td class=\"mono\">" + Text(r.lines[k]) +
            "</td></tr>\n";
  }
  return Page(Name(file.facts.name), body + "</table>\n");
}

// Looks for a file by its group and base name, joined by a colon as in byGroupAndBase, so the same
// name in two groups leads to different files. A name that is not found is shown as plain text.
// ViewPage uses it for databases, indexes and formats alike.
std::string HtmlSite::Impl::FileNamed(const std::string& group, const std::string& name) const {
  auto found = byGroupAndBase.find(group + ":" + BaseOfTarget(name));
  return found == byGroupAndBase.end() ? Text(name) : Link(PageHref(found->second), Text(name));
}

std::string HtmlSite::Impl::ViewPage(int f, const ViewRecord& r) const {
  const ApplicationFile& file = app.files[static_cast<size_t>(f)];
  std::string body = Heading(f, "view");
  body +=
      "<table>\n<tr><th>Area</th><th>Database</th><th>Alias</th><th>Indexes</th><th>Format</th>"
      "<th>Related into</th><th>Filter</th></tr>\n";
  for (const AreaRecord& a : r.areas) {
    std::string indexes;
    // The separator is written before each name but the first, which the still empty string tells.
    for (const std::string& i : a.indexFiles) indexes += (indexes.empty() ? "" : ", ") + FileNamed("index", i);
    // The area whose number equals r.selected is marked. Format and relation cells stay empty when
    // the area has none, without a lookup, while the database name is looked up for each area.
    body += "<tr><td class=\"num\">" + std::to_string(a.number) + (a.number == r.selected ? " (selected)" : "") +
            "</td><td>" + FileNamed("database", a.database) + "</td><td>" + Text(a.alias) + "</td><td>" + indexes +
            "</td><td>" + (a.formatFile.empty() ? "" : FileNamed("format", a.formatFile)) + "</td><td>" +
            (a.related ? Text(a.relatedInto) + " by <span class=\"mono\">" + Text(a.relationText) + "</span>" : "") +
            "</td><td class=\"mono\">" + Text(a.filterText) + "</td></tr>\n";
  }
  body += "</table>\n";
  // A view without a field list gets no paragraph at all, rather than an empty one.
  if (!r.fields.empty()) {
    std::string fields;
    for (const std::string& name : r.fields) fields += (fields.empty() ? "" : ", ") + Text(name);
    body += "<p>Fields: <span class=\"mono\">" + fields + "</span></p>\n";
  }
  return Page(Name(file.facts.name), body);
}

// Draws the commands into a character grid, turns the grid into a text map, then lists the
// commands one by one. The list shows what the map can hide, such as a text that a later command
// has drawn over.
std::string HtmlSite::Impl::ScreenPage(int f, const ScreenRecord& r) const {
  const ApplicationFile& file = app.files[static_cast<size_t>(f)];
  std::string body = Heading(f, "screen format");
  // The map as drawn, and the same drawn with users' texts marked, so
  // that each cell is converted from its own character set.
  ScreenGrid grid, marks;
  // Both grids start blank and must get the same commands in the same order; only then does a cell
  // of marks describe the same cell of grid.
  grid.fill(' ');
  marks.fill(' ');
  for (const ScreenCommand& c : r.commands) {
    DrawScreenCommand(grid, c);
    ScreenCommand marked = c;
    // The replacement has as many characters as the text, so it covers the same cells. Texts given
    // as CHR() and boxes keep their own characters, and when they are drawn later over a user's
    // text they replace its marks too.
    if (!c.chr && c.kind != ScreenCommandKind::Box) marked.text.assign(c.text.size(), '\x01');
    DrawScreenCommand(marks, marked);
  }
  std::string map;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      // Cells are stored row by row: row 2, column 5 is cell 2 * kScreenCols + 5. The casts keep
      // the sum in size_t.
      size_t cell = static_cast<size_t>(row) * kScreenCols + static_cast<size_t>(col);
      char c = static_cast<char>(grid[cell]);
      // Each view covers the single character c, which needs no terminator because the length is
      // given. A marked cell goes through Text, the others through Own.
      map += marks[cell] == '\x01' ? Text(std::string_view(&c, 1)) : Own(std::string_view(&c, 1));
    }
    map += "\n";
  }
  body += "<h2>Screen map</h2>\n<pre class=\"screen\">" + map + "</pre>\n";
  if (r.stopsAtRead) body += "<p>The map shows the commands before the first READ.</p>\n";
  body +=
      "<h2>Commands</h2>\n<table>\n<tr><th>Line</th><th>Row</th><th>Column</th><th>Command</th>"
      "<th>Text</th></tr>\n";
  for (const ScreenCommand& c : r.commands) {
    // The kinds are tested in turn, and whatever is not Say, Get or Box is labelled REPLICATE; a
    // new kind would get that label as well unless it is tested before.
    const char* kind = c.kind == ScreenCommandKind::Say   ? "SAY"
                       : c.kind == ScreenCommandKind::Get ? "GET"
                       : c.kind == ScreenCommandKind::Box ? (c.isDouble ? "double box" : "box")
                                                          : "REPLICATE";
    // A character given by code is shown as the call, so code 65 reads CHR(65) and not the
    // character itself.
    std::string text = c.chr ? "CHR(" + std::to_string(c.code) + ")" : Text(c.text);
    // For a box the text column holds the opposite corner instead, since row and column already
    // give the first one.
    if (c.kind == ScreenCommandKind::Box) {
      text = "to " + std::to_string(c.row2) + ", " + std::to_string(c.col2) + (c.complete ? "" : " (incomplete)");
    }
    body += "<tr><td class=\"num\">" + std::to_string(c.line) + "</td><td class=\"num\">" + std::to_string(c.row) +
            "</td><td class=\"num\">" + std::to_string(c.col) + "</td><td>" + kind + "</td><td class=\"mono\">" + text +
            "</td></tr>\n";
  }
  return Page(Name(file.facts.name), body + "</table>\n");
}

}  // namespace vexo
