// The header of a single-key index file: its key, FOR condition and options.
#include "formats/readers.h"
#include "formats/text_field.h"

namespace vexo {

namespace {

/// The key buffer: 300 characters with the NUL that ends the key.
constexpr size_t kKeyRoom = 300;

/// Where each kind keeps its facts in its header.
struct IndexLayout {
  uint64_t key;
  uint64_t keyLength;
  uint64_t unique;      // a byte, nonzero for UNIQUE
  uint64_t descending;  // a byte, nonzero for DESCENDING; 0: not kept
  uint64_t forText;     // the FOR condition; 0: not kept
  size_t forRoom;
  uint64_t headerSize;
};

IndexLayout LayoutOf(IndexKind kind) {
  switch (kind) {
    case IndexKind::Dbase: return {24, 12, 23, 0, 0, 0, 512};
    case IndexKind::FoxBase: return {16, 12, 0, 502, 236, 221, 512};
    case IndexKind::Clipper: return {22, 14, 278, 280, 282, 257, 1024};
  }
  return {24, 12, 23, 0, 0, 0, 512};
}

}  // namespace

IndexRecord ReadIndexRecord(InputFile& in, IndexKind kind) {
  IndexRecord r;
  r.kind = kind;
  IndexLayout at = LayoutOf(kind);
  r.key = ReadTextField(in, at.key, kKeyRoom);
  unsigned char b[2] = {0, 0};
  in.ReadAt(at.keyLength, b, 2);
  r.keyLength = static_cast<unsigned>(b[0] | (b[1] << 8));
  unsigned char flag = 0;
  if (kind == IndexKind::FoxBase) {
    // The options byte: 1 UNIQUE, 8 a FOR condition, 32 compact (whose
    // header also keeps the order).
    unsigned char options = 0;
    in.ReadAt(14, &options, 1);
    r.unique = (options & 0x01) != 0;
    if ((options & 0x08) != 0) r.forCondition = ReadTextField(in, at.forText, at.forRoom);
    if ((options & 0x20) != 0 && in.ReadAt(at.descending, &flag, 1) == 1) r.descending = flag != 0;
  } else {
    if (in.ReadAt(at.unique, &flag, 1) == 1) r.unique = flag != 0;
    if (at.descending != 0 && in.ReadAt(at.descending, &flag, 1) == 1) r.descending = flag != 0;
    if (at.forText != 0) r.forCondition = ReadTextField(in, at.forText, at.forRoom);
  }
  if (r.forCondition.find_first_not_of(' ') == std::string::npos) r.forCondition.clear();
  if (in.Size() < at.headerSize) r.problems.push_back("the file ends inside its header");
  if (r.key.find_first_not_of(' ') == std::string::npos) r.problems.push_back("the header holds no key expression");
  return r;
}

}  // namespace vexo
