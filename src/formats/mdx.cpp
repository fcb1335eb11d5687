// The multiple index file of dBASE IV: its database and its tags.
#include "formats/readers.h"
#include "formats/text_field.h"

namespace vexo {

namespace {

constexpr uint64_t kNameOffset = 4;
constexpr uint64_t kTagCountOffset = 28;
constexpr uint64_t kTagTable = 544;
constexpr uint64_t kTagEntrySize = 32;
constexpr uint64_t kPageSize = 512;
constexpr uint64_t kKeyInTagHeader = 24;
/// The name buffer (database and tag names), with room for the NUL.
constexpr size_t kNameRoom = 14;
/// The key as the tag header holds it: up to 220 characters.
constexpr size_t kFullKeyRoom = 221;
constexpr uint64_t kKeyFormatInTagHeader = 8;

}  // namespace

MdxRecord ReadMdxRecord(InputFile& in) {
  MdxRecord r;
  r.database = ReadTextField(in, kNameOffset, kNameRoom);
  unsigned char count = 0;
  if (in.ReadAt(kTagCountOffset, &count, 1) < 1) r.problems.push_back("the file ends inside its header");
  r.announcedTags = count;
  for (unsigned number = 1; number <= count; ++number) {
    uint64_t p = kTagTable + kTagEntrySize * (number - 1);
    unsigned char entry[kTagEntrySize];
    // The count is trusted only as far as the file holds whole tag entries.
    if (in.ReadAt(p, entry, sizeof entry) < sizeof entry) {
      r.problems.push_back("the file ends inside its tag table");
      break;
    }
    MdxTagRecord tag;
    uint64_t page = static_cast<uint64_t>(entry[0] | (entry[1] << 8));
    tag.name = ReadTextField(in, p + 4, kNameRoom);
    tag.source = entry[19];
    tag.type = entry[20];
    // The tag's header page: its key format byte (8 descending, 64 unique)
    // and its key.  A header page beyond the end of the file gives an empty
    // key.
    unsigned char format = 0;
    if (in.ReadAt(page * kPageSize + kKeyFormatInTagHeader, &format, 1) < 1) {
      r.problems.push_back("tag " + std::to_string(number) + ": its header page is beyond the end of the file");
    }
    tag.descending = (format & 0x08) != 0;
    tag.unique = (format & 0x40) != 0;
    tag.key = ReadTextField(in, page * kPageSize + kKeyInTagHeader, kFullKeyRoom);
    r.tags.push_back(std::move(tag));
  }
  return r;
}

}  // namespace vexo
