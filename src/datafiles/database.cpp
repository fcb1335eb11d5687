// The structure of a dBASE database file: the record count, one row per
// field descriptor with its record positions, and the record length.
#include <cstring>

#include "datafiles/datafiles.h"
#include "report/page.h"

namespace vexo {

uint16_t ReadFileWord(RunContext& rc) {
  // Bytes beyond the end are not read and count as 0.
  unsigned char b[2] = {0, 0};
  rc.input->Read(b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

namespace {

constexpr uint64_t kFirstDescriptor = 32;
constexpr size_t kDescriptorSize = 32;
constexpr size_t kNameLength = 11;
/// The byte that ends the descriptors in the header.
constexpr unsigned char kHeaderTerminator = 0x0D;

/// The type column: the classic six letters, and the newer types of dBASE,
/// FoxPro and Visual FoxPro tables, each name at most 9 characters.  B is a
/// double in Visual FoxPro tables (version bytes 0x30 to 0x32) and a binary
/// memo in dBASE ones.
const char* TypeName(unsigned char letter, unsigned char version) {
  switch (letter) {
    case 'C': return "Character";
    case 'D': return "Date";
    case 'F': return "Float";
    case 'L': return "Logical";
    case 'M': return "Memo";
    case 'N': return "Numeric";
    case 'I': return "Integer";
    case 'B': return version >= 0x30 && version <= 0x32 ? "Double" : "Binary";
    case 'Y': return "Currency";
    case 'T': return "DateTime";
    case 'G': return "General";
    case 'P': return "Picture";
    case 'V': return "Varchar";
    case 'Q': return "Varbinary";
    case 'W': return "Blob";
    case '0': return "NullFlags";
    case '@': return "Timestamp";
    case '+': return "AutoInc";
    case 'O': return "Double";
    default: return "?";
  }
}

void PrintColumnHeading(RunContext& rc, unsigned long records) {
  Printf(rc, "Number of data records: %5lu                      Record Position     \n\n", records);
  Emit(rc, "Field   Field Name  Type        Width  Dec   Tag     Begin    End \n\n");
  rc.page.LineCount = static_cast<int16_t>(rc.page.LineCount + 4);
}

}  // namespace

void ListDatabase(RunContext& rc) {
  InputFile& in = *rc.input;
  in.Rewind();
  unsigned char head[4] = {};
  in.Read(head, sizeof head);  // version and date of the last update: not shown
  uint32_t low = ReadFileWord(rc);
  uint32_t high = ReadFileWord(rc);
  unsigned long records = low + high * 65536ul;
  uint16_t headerLength = ReadFileWord(rc);
  uint16_t recordLength = ReadFileWord(rc);
  // At most 2047 descriptors fit a 16-bit header length.
  int fields = headerLength < 63 ? 0 : (headerLength - 31) / 32;

  PrintDatabaseTitle(rc);
  PrintColumnHeading(rc, records);

  uint16_t runningEnd = 0;
  for (int i = 1; i <= fields; ++i) {
    unsigned char d[kDescriptorSize];
    uint64_t at = kFirstDescriptor + kDescriptorSize * static_cast<uint64_t>(i - 1);
    // Only descriptors wholly in the file are listed, and the header
    // terminator ends them even where the header length announces more.
    if (in.ReadAt(at, d, sizeof d) < sizeof d) break;
    if (d[0] == kHeaderTerminator) break;

    char name[kNameLength + 1] = {};
    std::memcpy(name, d, kNameLength);  // stops at its first NUL when printed
    unsigned char type = d[11];
    unsigned width = d[16];
    unsigned decimals = d[17];
    if (type == 'C' && decimals != 0) {
      // A long character field: the decimal byte holds the high byte of the width.
      width += 256 * decimals;
      decimals = 0;
    }
    const char* tag = d[31] == 1 ? "Yes" : "No";
    uint16_t begin = static_cast<uint16_t>(runningEnd + 1);
    uint16_t end = static_cast<uint16_t>(runningEnd + width);
    if (decimals != 0) {
      Printf(rc, "  %3d   %-10s  %-9s    %3u  %2u     %3s     %4u    %4u\n", i, name, TypeName(type, head[0]), width,
             decimals, tag, static_cast<unsigned>(begin), static_cast<unsigned>(end));
    } else {
      Printf(rc, "  %3d   %-10s  %-9s    %3u         %3s     %4u    %4u\n", i, name, TypeName(type, head[0]), width, tag,
             static_cast<unsigned>(begin), static_cast<unsigned>(end));
    }
    rc.page.LineCount = static_cast<int16_t>(rc.page.LineCount + 1);
    runningEnd = end;
    if (rc.ToPrinter && rc.page.LineCount >= rc.page.PageLength) {
      Emit(rc, "\n\n(continued on next page)\f");
      PrintDatabaseTitle(rc);
      PrintColumnHeading(rc, records);
    }
  }

  Printf(rc, "\n        Total                   %4u\n", static_cast<unsigned>(recordLength));
  if (rc.ToPrinter) Emit(rc, "\n\n\f");
}

}  // namespace vexo
