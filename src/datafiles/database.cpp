// The structure of a dBASE database file: the record count, one row per
// field descriptor with its record positions, and the record length.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datafiles/datafiles.h"
#include "datafiles/records.h"
#include "platform/format.h"
#include "report/page.h"

namespace vexo {

uint16_t ReadFileWord(RunContext& rc) {
  // Bytes beyond the end are not read and count as 0.
  unsigned char b[2] = {0, 0};
  rc.file.input->Read(b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

namespace {

constexpr uint64_t kFirstDescriptor = 32;
constexpr size_t kDescriptorSize = 32;
constexpr size_t kNameLength = 11;
/// The byte that ends the descriptors in the header.
constexpr unsigned char kHeaderTerminator = 0x0D;

uint16_t Word(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void PrintColumnHeading(PagedWriter& w, unsigned long records) {
  w.Printf("Number of data records: %5lu                      Record Position     \n\n", records);
  w.Emit("Field   Field Name  Type        Width  Dec   Tag     Begin    End \n\n");
}

}  // namespace

const char* FieldTypeName(unsigned char letter, unsigned char version) {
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

bool IsKnownFieldType(unsigned char letter) { return FieldTypeName(letter, 0)[0] != '?'; }

const char* DatabaseVersionName(unsigned char version) {
  switch (version) {
    case 0x02: return "FoxBASE";
    case 0x03: return "dBASE III or later, no memo";
    case 0x04: return "dBASE IV, no memo";
    case 0x05: return "dBASE V, no memo";
    case 0x30: return "Visual FoxPro";
    case 0x31: return "Visual FoxPro, autoincrement";
    case 0x32: return "Visual FoxPro, varchar or varbinary";
    case 0x43: return "dBASE IV SQL table, no memo";
    case 0x63: return "dBASE IV SQL system file, no memo";
    case 0x7B: return "dBASE IV with memo";
    case 0x83: return "dBASE III with memo";
    case 0x8B: return "dBASE IV with memo";
    case 0x8E: return "dBASE IV with SQL table";
    case 0xCB: return "dBASE IV SQL table with memo";
    case 0xF5: return "FoxPro with memo";
    case 0xFB: return "FoxBASE with memo";
    default: return "unknown";
  }
}

bool HasMemoFile(unsigned char version) {
  return version == 0x7B || version == 0x83 || version == 0x8B || version == 0xCB || version == 0xF5 || version == 0xFB;
}

DatabaseRecord ReadDatabaseRecord(InputFile& in) {
  DatabaseRecord r;
  unsigned char head[12] = {};
  size_t got = in.ReadAt(0, head, sizeof head);
  // Bytes beyond the end count as 0.
  r.version = head[0];
  r.year = head[1];
  r.month = head[2];
  r.day = head[3];
  r.records = Word(head + 4) + Word(head + 6) * 65536ul;
  r.headerLength = Word(head + 8);
  r.recordLength = Word(head + 10);
  if (got < sizeof head) r.problems.push_back("the file ends inside its header");
  in.ReadAt(29, &r.languageDriver, 1);
  // At most 2047 descriptors fit a 16-bit header length.
  int fields = r.headerLength < 63 ? 0 : (r.headerLength - 31) / 32;
  bool terminated = false;
  unsigned offset = 1;
  for (int i = 1; i <= fields; ++i) {
    unsigned char d[kDescriptorSize];
    uint64_t at = kFirstDescriptor + kDescriptorSize * static_cast<uint64_t>(i - 1);
    // Only descriptors wholly in the file count, and the header terminator
    // ends them even where the header length announces more.
    if (in.ReadAt(at, d, sizeof d) < sizeof d) {
      r.problems.push_back("the file ends inside the field descriptors");
      break;
    }
    if (d[0] == kHeaderTerminator) {
      terminated = true;
      break;
    }
    FieldRecord f;
    const void* nul = std::memchr(d, 0, kNameLength);
    f.name.assign(reinterpret_cast<const char*>(d),
                  nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - d) : kNameLength);
    f.type = d[11];
    f.width = d[16];
    f.decimals = d[17];
    if (f.type == 'C' && f.decimals != 0) {
      // A long character field: the decimal byte holds the high byte of the width.
      f.width += 256 * f.decimals;
      f.decimals = 0;
    }
    f.mdxTag = d[31] == 1;
    f.flags = d[18];
    f.offset = offset;
    offset += f.width;
    if (!IsKnownFieldType(f.type)) {
      r.problems.push_back("field " + std::to_string(i) + " has an unknown type byte " + Format("0x%02X", f.type));
    }
    r.fields.push_back(std::move(f));
  }
  if (!terminated && fields > 0 && r.fields.size() == static_cast<size_t>(fields)) {
    unsigned char end = 0;
    uint64_t at = kFirstDescriptor + kDescriptorSize * static_cast<uint64_t>(fields);
    if (in.ReadAt(at, &end, 1) == 1 && end != kHeaderTerminator) {
      r.problems.push_back("the field descriptors have no terminator where the header length puts it");
    }
  }
  if (r.headerLength != 0 && r.headerLength < 33) r.problems.push_back("the header length is too short");
  if (!r.fields.empty() && r.recordLength != offset) {
    r.problems.push_back("the record length " + std::to_string(r.recordLength) + " is not 1 + the fields' widths (" +
                         std::to_string(offset) + ")");
  }
  return r;
}

void ListDatabase(RunContext& rc, PagedWriter& w) {
  InputFile& in = *rc.file.input;
  in.Rewind();
  DatabaseRecord r = ReadDatabaseRecord(in);

  PrintFileTitle(rc, w, FileTitle::Database);
  PrintColumnHeading(w, r.records);

  uint16_t runningEnd = 0;
  int i = 0;
  for (const FieldRecord& f : r.fields) {
    ++i;
    std::string name = f.name.substr(0, kNameLength);
    const char* tag = f.mdxTag ? "Yes" : "No";
    uint16_t begin = static_cast<uint16_t>(runningEnd + 1);
    uint16_t end = static_cast<uint16_t>(runningEnd + f.width);
    const char* type = FieldTypeName(f.type, r.version);
    if (f.decimals != 0) {
      w.Printf("  %3d   %-10s  %-9s    %3u  %2u     %3s     %4u    %4u\n", i, name.c_str(), type, f.width, f.decimals,
               tag, static_cast<unsigned>(begin), static_cast<unsigned>(end));
    } else {
      w.Printf("  %3d   %-10s  %-9s    %3u         %3s     %4u    %4u\n", i, name.c_str(), type, f.width, tag,
               static_cast<unsigned>(begin), static_cast<unsigned>(end));
    }
    runningEnd = end;
    if (PageBreak(rc, w, PagedReport::Database)) PrintColumnHeading(w, r.records);
  }

  w.Printf("\n        Total                   %4u\n", static_cast<unsigned>(r.recordLength));
  if (rc.settings.ToPrinter) w.Emit("\n\n\f");
}

}  // namespace vexo
