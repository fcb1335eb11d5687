// The structure of a dBASE database file: the record count, one row per
// field descriptor with its record positions, and the record length.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datafiles/datafiles.h"
#include "formats/readers.h"
#include "platform/format.h"
#include "report/page.h"

namespace vexo {

uint16_t ReadFileWord(RunContext& rc) {
  // Bytes beyond the end are not read and count as 0.
  unsigned char b[2] = {0, 0};
  rc.input->Read(b, 2);
  // The low byte comes first whatever the host's byte order: the bytes 34 12 (hex) give 0x1234.
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

namespace {

constexpr size_t kNameLength = 11;

void PrintColumnHeading(RunContext& rc, unsigned long records) {
  Printf(rc, "Number of data records: %5lu                      Record Position     \n\n", records);
  Emit(rc, "Field   Field Name  Type        Width  Dec   Tag     Begin    End \n\n");
  // The two strings above hold four newlines between them, so a change to the heading's lines must
  // change this count too.
  rc.page.LineCount = static_cast<int16_t>(rc.page.LineCount + 4);
}

}  // namespace

void ListDatabase(RunContext& rc) {
  InputFile& in = *rc.input;
  // The record is read from the start of the file, wherever earlier reads left the position.
  in.Rewind();
  DatabaseRecord r = ReadDatabaseRecord(in);

  PrintFileTitle(rc, FileTitle::Database);
  PrintColumnHeading(rc, r.records);

  // Positions count from 1 and each field begins right after the one before: widths 10 and 5 give
  // 1 to 10 and 11 to 15. The total at the end is the file's recordLength, not this sum.
  uint16_t runningEnd = 0;
  int i = 0;
  for (const FieldRecord& f : r.fields) {
    ++i;
    std::string name = f.name.substr(0, kNameLength);
    const char* tag = f.mdxTag ? "Yes" : "No";
    uint16_t begin = static_cast<uint16_t>(runningEnd + 1);
    uint16_t end = static_cast<uint16_t>(runningEnd + f.width);
    const char* type = FieldTypeName(f.type, r.version);
    // Without decimals the Dec column stays blank; the nine spaces in the second format keep Tag,
    // Begin and End aligned.
    if (f.decimals != 0) {
      Printf(rc, "  %3d   %-10s  %-9s    %3u  %2u     %3s     %4u    %4u\n", i, name.c_str(), type, f.width, f.decimals,
             tag, static_cast<unsigned>(begin), static_cast<unsigned>(end));
    } else {
      Printf(rc, "  %3d   %-10s  %-9s    %3u         %3s     %4u    %4u\n", i, name.c_str(), type, f.width, tag,
             static_cast<unsigned>(begin), static_cast<unsigned>(end));
    }
    rc.page.LineCount = static_cast<int16_t>(rc.page.LineCount + 1);
    runningEnd = end;
    // The row is counted before PageBreak is called, and a new page repeats the column heading,
    // which adds its own four lines.
    if (PageBreak(rc, PagedReport::Database)) PrintColumnHeading(rc, r.records);
  }

  Printf(rc, "\n        Total                   %4u\n", static_cast<unsigned>(r.recordLength));
  if (rc.ToPrinter) Emit(rc, "\n\n\f");
}

}  // namespace vexo
