// The multiple index file of dBASE IV: the database it belongs to and, for
// each tag, its name, key type, source and key expression.
#include "datafiles/datafiles.h"
#include "formats/records.h"
#include "formats/text_field.h"
#include "report/page.h"

namespace vexo {

namespace {

/// The key buffer of the listing, with room for the NUL.
constexpr size_t kKeyRoom = 80;

const char* TypeText(unsigned char letter) {
  switch (letter) {
    case 'C': return "Char";
    case 'D': return "Date";
    case 'N': return "Num";
    default: return "   ";
  }
}

const char* SourceText(unsigned char code) {
  switch (code) {
    case 2: return "Tag";
    case 1: return "Index";
    default: return "  ";
  }
}

}  // namespace

void ListMultipleIndex(RunContext& rc) {
  MdxRecord r = ReadMdxRecord(*rc.input);

  PrintFileTitle(rc, FileTitle::Mdx);
  Printf(rc, "Database Name: %s\n\n", r.database.c_str());
  rc.page.LineCount = static_cast<int16_t>(rc.page.LineCount + 2);

  int number = 0;
  for (const MdxTagRecord& tag : r.tags) {
    ++number;
    // The listing shows the key as far as its 80-character buffer holds it.
    std::string key = tag.key.substr(0, kKeyRoom - 1);
    Printf(rc, "%2d. Tag name : %-14s         Index type: %-6s  Index source: %s\n", number, tag.name.c_str(),
           TypeText(tag.type), SourceText(tag.source));
    Printf(rc, "    Index key: %s\n\n", key.c_str());
    rc.page.LineCount = static_cast<int16_t>(rc.page.LineCount + 3);
    PageBreak(rc, PagedReport::Mdx);
  }
}

}  // namespace vexo
