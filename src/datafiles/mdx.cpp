// The multiple index file of dBASE IV: the database it belongs to and, for
// each tag, its name, key type, source and key expression.
#include "datafiles/datafiles.h"
#include "datafiles/text_field.h"
#include "report/page.h"

namespace vexo {

namespace {

constexpr uint64_t kNameOffset = 4;
constexpr uint64_t kTagCountOffset = 28;
constexpr uint64_t kTagTable = 544;
constexpr uint64_t kTagEntrySize = 32;
constexpr uint64_t kPageSize = 512;
constexpr uint64_t kKeyInTagHeader = 24;
/// The name buffer (database and tag names) and the key buffer, each with
/// room for the NUL.
constexpr size_t kNameRoom = 14;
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
  InputFile& in = *rc.input;
  std::string database = ReadTextField(in, kNameOffset, kNameRoom);
  unsigned char count = 0;
  in.ReadAt(kTagCountOffset, &count, 1);

  PrintMdxTitle(rc);
  Printf(rc, "Database Name: %s\n\n", database.c_str());
  rc.page.LineCount = static_cast<int16_t>(rc.page.LineCount + 2);

  for (int number = 1; number <= count; ++number) {
    uint64_t p = kTagTable + kTagEntrySize * static_cast<uint64_t>(number - 1);
    unsigned char entry[kTagEntrySize];
    // The count is trusted only as far as the file holds whole tag entries.
    if (in.ReadAt(p, entry, sizeof entry) < sizeof entry) break;
    uint64_t page = static_cast<uint64_t>(entry[0] | (entry[1] << 8));
    std::string name = ReadTextField(in, p + 4, kNameRoom);
    unsigned char source = entry[19];
    unsigned char type = entry[20];
    // A header page beyond the end of the file gives an empty key.
    std::string key = ReadTextField(in, page * kPageSize + kKeyInTagHeader, kKeyRoom);

    Printf(rc, "%2d. Tag name : %-14s         Index type: %-6s  Index source: %s\n", number, name.c_str(),
           TypeText(type), SourceText(source));
    Printf(rc, "    Index key: %s\n\n", key.c_str());
    rc.page.LineCount = static_cast<int16_t>(rc.page.LineCount + 3);
    if (rc.ToPrinter && rc.page.LineCount >= rc.page.PageLength) {
      Emit(rc, "\f\n");
      PrintMdxTitle(rc);
    }
  }
}

}  // namespace vexo
