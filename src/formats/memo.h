// The memo files beside a table: dBASE III and IV .DBT, FoxPro and Visual
// FoxPro .FPT.  A memo is read from the block its field names, bounded by
// the file's end and by kLongestMemo; a pointer that leads outside the file
// gives a problem, never a read past it.
#pragma once
#include <cstdint>
#include <string>

namespace vexo {

class InputFile;

/// The longest memo read (longer ones are a problem).
constexpr uint64_t kLongestMemo = 64ull << 20;

struct Memo {
  bool found = false;    // false: NULL, and `problem` says why
  bool picture = false;  // an FPT block of type 0 (a picture)
  std::string bytes;
  std::string problem;
};

class MemoFile {
 public:
  /// `fox`: an .FPT file; else a .DBT, whose blocks say whether they are of
  /// dBASE III (text to its first 0x1A) or of dBASE IV (a length first).
  MemoFile(InputFile& in, bool fox);
  /// The memo that starts at `block`.
  Memo Read(uint64_t block);
  unsigned BlockSize() const { return blockSize_; }

 private:
  Memo ReadFox(uint64_t at);
  Memo ReadDbt(uint64_t at);
  InputFile& in_;
  bool fox_;
  unsigned blockSize_ = 512;
  uint64_t size_ = 0;
};

}  // namespace vexo
