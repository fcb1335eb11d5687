// A memory file's page: its variables with their values.
#include "views/site/site.h"

#include "platform/files.h"

namespace vexo {

// Chooses the form by the type letter; a letter not listed gives a flag instead of a value.
std::string HtmlSite::Impl::MemoryValue(const MemoryVariable& v) const {
  switch (v.type) {
    case 'C':
      // A saved screen is tested first, so its content is not printed as text.
      if (v.screen) return "<span class=\"what\">(a saved screen)</span>";
      return "<span class=\"mono\">" + Text(v.text) + "</span>" +
             (v.truncated ? "<span class=\"what\"> \xE2\x80\xA6</span>" : "");
    case 'N': return Number(v.number, v.decimals);
    case 'D': {
      int year = 0, month = 0, day = 0;
      // A number that is not positive, cannot be converted or falls outside the years 1 to 9999
      // counts as blank. The year is tested after CalendarDate because that call sets it.
      if (v.number <= 0 || !CalendarDate(v.number, year, month, day) || year < 1 || year > 9999) return "(blank)";
      return IsoDateText(year, month, day);
    }
    case 'L': return v.logical ? ".T." : ".F.";
    case 'A':
      // No columns means one dimension: 10 rows give "10 elements", while 3 rows and 4 columns
      // show both numbers.
      return std::to_string(v.rows) + (v.columns > 0 ? " \xC3\x97 " + std::to_string(v.columns) : "") + " elements";
    default: return "<span class=\"flag\">unknown type</span>";
  }
}

std::string HtmlSite::Impl::MemoryPage(int f, const MemoryRecord& r) const {
  const ApplicationFile& file = app.files[static_cast<size_t>(f)];
  std::string body = Heading(f, "memory file");
  // Both notes are only warnings; whatever variables were read are still listed below.
  if (r.kind == MemoryFileKind::NotMemory) body += "<p class=\"note\">This is not a memory file.</p>\n";
  if (r.kind == MemoryFileKind::Doubtful) body += "<p class=\"note\">This may not be a memory file.</p>\n";
  body += "<table>\n<tr><th>Variable</th><th>Type</th><th>Scope</th><th>Value</th></tr>\n";
  for (const MemoryVariable& v : r.variables) {
    // Works on a copy, from which trailing blanks and control characters are cut.
    std::string name = v.name;
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.pop_back();
    // An array's element shows its position instead of a name: row 2, column 3 gives [2,3], and
    // row 2 without a column gives [2]. Its scope cell stays empty.
    if (v.row > 0) {
      name = "[" + std::to_string(v.row) + (v.column > 0 ? "," + std::to_string(v.column) : "") + "]";
    }
    // Codes outside printable ASCII are shown as a question mark. Only the display changes, as
    // MemoryValue still gets the original type.
    unsigned char type = v.type >= 32 && v.type < 127 ? v.type : '?';
    body += "<tr><td class=\"mono\">" + Text(name) + "</td><td>" + Text(std::string(1, static_cast<char>(type))) +
            "</td><td>" +
            (v.row > 0    ? ""
             : v.isPublic ? "public"
                          : "private") +
            "</td><td>" + MemoryValue(v) + "</td></tr>\n";
  }
  return Page(Name(file.facts.name), body + "</table>\n");
}

}  // namespace vexo
