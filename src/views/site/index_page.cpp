// The pages of indexes: dBASE, Clipper and FoxBASE indexes, and multiple
// indexes with their tags.
#include "views/site/site.h"

namespace vexo {

// Has three results: the reason in t.why when no table was determined, a link when the application
// holds a database of that base name, and otherwise the bare name.
std::string HtmlSite::Impl::TableCell(const IndexTable& t) const {
  if (t.table.empty()) return "none: " + Text(t.why);
  auto found = byGroupAndBase.find("database:" + BaseOfTarget(t.table));
  return found == byGroupAndBase.end() ? Name(t.table) : FileLink(found->second);
}

std::string HtmlSite::Impl::IndexPage(int f, const IndexRecord& r) const {
  const ApplicationFile& file = app.files[static_cast<size_t>(f)];
  // The heading's label comes from the file's kind, because one record type serves several kinds
  // of index.
  std::string body = Heading(f, LabelOf(file.facts.kind).one);
  body += "<table>\n<tr><th>Key</th><td class=\"mono\">" + Text(r.key) + "</td></tr>\n";
  if (!r.forCondition.empty()) body += "<tr><th>For</th><td class=\"mono\">" + Text(r.forCondition) + "</td></tr>\n";
  body += "<tr><th>Key length</th><td class=\"num\">" + std::to_string(r.keyLength) + "</td></tr>\n";
  body += std::string("<tr><th>Unique</th><td>") + (r.unique ? "yes" : "no") + "</td></tr>\n";
  body += std::string("<tr><th>Descending</th><td>") + (r.descending ? "yes" : "no") + "</td></tr>\n";
  // Only the first entry of file.tables is shown; the empty test has to come before the access.
  body += "<tr><th>Table</th><td>" + (file.tables.empty() ? std::string("\xE2\x80\x94") : TableCell(file.tables[0])) +
          "</td></tr>\n</table>\n";
  return Page(Name(file.facts.name), body);
}

std::string HtmlSite::Impl::MdxPage(int f, const MdxRecord& r) const {
  const ApplicationFile& file = app.files[static_cast<size_t>(f)];
  std::string body = Heading(f, "multiple index");
  // The announced number is shown as the record gives it, while the rows below come from r.tags,
  // so the two can differ.
  body += "<p>Database named in its header: " + Text(r.database) +
          "; tags announced: " + std::to_string(r.announcedTags) + ".</p>\n";
  body += "<table>\n<tr><th>Tag</th><th>Key</th><th>Type</th><td></td><th>Table</th></tr>\n";
  // Tag k belongs to entry k of file.tables. That list may be shorter than the tags, so the
  // position is checked before TableCell is called.
  for (size_t k = 0; k < r.tags.size(); ++k) {
    const MdxTagRecord& t = r.tags[k];
    // The type is a character code and becomes a string of one character. The comma in the next
    // cell appears only when the tag is both unique and descending.
    body += "<tr><td class=\"mono\">" + Text(t.name) + "</td><td class=\"mono\">" + Text(t.key) + "</td><td>" +
            Text(std::string(1, static_cast<char>(t.type))) + "</td><td>" + (t.unique ? "unique" : "") +
            (t.unique && t.descending ? ", " : "") + (t.descending ? "descending" : "") + "</td><td>" +
            (k < file.tables.size() ? TableCell(file.tables[k]) : std::string("\xE2\x80\x94")) + "</td></tr>\n";
  }
  return Page(Name(file.facts.name), body + "</table>\n");
}

}  // namespace vexo
