/*
 * Fetches one memo's bytes by block number from a memo file of either family. The constructor
 * settles the block size from the file's header; Read then checks the block number against the
 * file, turns it into a byte offset and hands it to the reader for that format. Failures come back
 * as text in the Memo, not as exceptions thrown here. The InputFile is held by reference, so it
 * must outlive the MemoFile.
 */
#include "formats/memo.h"

#include <algorithm>

#include "platform/files.h"

namespace vexo {

MemoFile::MemoFile(InputFile& in, bool fox) : in_(in), fox_(fox), size_(in.Size()) {
  unsigned char head[22] = {};
  in_.ReadAt(0, head, sizeof head);
  if (fox_) {
    // Big-endian; a size of 0 is taken as FoxPro's default of 64.
    blockSize_ = static_cast<unsigned>(head[6] << 8 | head[7]);
    if (blockSize_ == 0) blockSize_ = 64;
  } else {
    // dBASE IV keeps its block size at 20; dBASE III leaves 0 there (512).
    unsigned size = static_cast<unsigned>(head[20] | head[21] << 8);
    // Either branch leaves a nonzero size, which Read relies on when it divides by it.
    blockSize_ = size >= 64 ? size : 512;
  }
}

Memo MemoFile::Read(uint64_t block) {
  Memo m;
  // The header holds block 0 (and in an FPT the blocks before 512 bytes).
  uint64_t first = fox_ ? (512 + blockSize_ - 1) / blockSize_ : 1;
  if (block < first) {
    m.problem = "the memo block " + std::to_string(block) + " is the memo file's header";
    return m;
  }
  // A partial last block counts: 1000 bytes in blocks of 512 make 2, so block 2 is refused.
  // Comparing block numbers before multiplying also keeps the offset below from overflowing.
  if (block >= size_ / blockSize_ + (size_ % blockSize_ != 0 ? 1 : 0)) {
    m.problem = "the memo block " + std::to_string(block) + " is past the memo file's end";
    return m;
  }
  return fox_ ? ReadFox(block * blockSize_) : ReadDbt(block * blockSize_);
}

namespace {

uint32_t Big32(const unsigned char* b) {
  return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 |
         b[3];
}

}  // namespace

Memo MemoFile::ReadFox(uint64_t at) {
  Memo m;
  unsigned char head[8];
  if (in_.ReadAt(at, head, sizeof head) < sizeof head) {
    m.problem = "the memo at byte " + std::to_string(at) + " is cut by the file's end";
    return m;
  }
  uint32_t type = Big32(head);
  uint64_t length = Big32(head + 4);
  // Checked before the resize, so a damaged length cannot ask for up to 4 GB.
  if (length > kLongestMemo) {
    m.problem = "the memo at byte " + std::to_string(at) + " says it is " + std::to_string(length) +
                " bytes long, more than VEXO reads";
    return m;
  }
  // Here the length leaves out the 8-byte head, unlike dBASE IV's.
  if (at + 8 + length > size_) {
    m.problem =
        "the memo at byte " + std::to_string(at) + " is " + std::to_string(length) + " bytes long, past the file's end";
    return m;
  }
  m.picture = type == 0;
  m.bytes.resize(length);
  m.bytes.resize(in_.ReadAt(at + 8, m.bytes.data(), length));
  m.found = true;
  return m;
}

Memo MemoFile::ReadDbt(uint64_t at) {
  Memo m;
  unsigned char head[8] = {};
  size_t got = in_.ReadAt(at, head, sizeof head);
  if (got == sizeof head && head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
    // dBASE IV: the length counts the 8 bytes of the block's head.
    uint64_t length = static_cast<uint64_t>(head[4]) | static_cast<uint64_t>(head[5]) << 8 |
                      static_cast<uint64_t>(head[6]) << 16 | static_cast<uint64_t>(head[7]) << 24;
    // The test for less than 8 comes first because length - 8 is unsigned and would wrap. A length
    // of 108 means 100 bytes of text.
    if (length < 8 || length - 8 > kLongestMemo || at + length > size_) {
      m.problem = "the memo at byte " + std::to_string(at) + " says it is " + std::to_string(length) +
                  " bytes long, past the file's end";
      return m;
    }
    m.bytes.resize(length - 8);
    m.bytes.resize(in_.ReadAt(at + 8, m.bytes.data(), length - 8));
    m.found = true;
    return m;
  }
  // dBASE III: the text runs to its first 0x1A.
  char piece[4096];
  for (uint64_t pos = at; pos < size_;) {
    size_t n = in_.ReadAt(pos, piece, static_cast<size_t>(std::min<uint64_t>(sizeof piece, size_ - pos)));
    if (n == 0) break;
    const char* end = std::find(piece, piece + n, '\x1A');
    m.bytes.append(piece, static_cast<size_t>(end - piece));
    if (end != piece + n) {
      m.found = true;
      return m;
    }
    if (m.bytes.size() > kLongestMemo) {
      m.bytes.clear();
      m.problem = "the memo at byte " + std::to_string(at) + " is longer than VEXO reads";
      return m;
    }
    pos += n;
  }
  // Unterminated text is kept: found is true although problem is set, so a caller must look at
  // both.
  m.found = true;
  m.problem = "the memo at byte " + std::to_string(at) + " has no end mark before the file's end";
  return m;
}

}  // namespace vexo
