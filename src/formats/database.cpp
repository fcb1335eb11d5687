// The header of a dBASE database file: its facts and field descriptors.
#include <cstring>

#include "formats/readers.h"
#include "platform/files.h"
#include "platform/format.h"

namespace vexo {

namespace {

constexpr uint64_t kFirstDescriptor = 32;
constexpr size_t kDescriptorSize = 32;
/// The byte that ends the descriptors in the header.
constexpr unsigned char kHeaderTerminator = 0x0D;
constexpr size_t kNameLength = 11;

uint16_t Word(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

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

}  // namespace vexo
