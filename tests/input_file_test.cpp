// The block reader of input files against a plain reading of its rules,
// byte by byte: pieces of at most `max` characters (1,023 in binary mode),
// CR LF as LF in text mode, a CR kept otherwise, Ctrl-Z ending the text, a
// NUL byte cutting the piece; lines that cross the reader's 64 KB blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "test_support.h"

namespace vexo {
namespace {

/// The rules, read one byte at a time from a string.
class PlainReader {
 public:
  PlainReader(std::string bytes, bool text) : bytes_(std::move(bytes)), text_(text) {}

  int GetByte() {
    if (ended_ || at_ >= bytes_.size()) return -1;
    int c = static_cast<unsigned char>(bytes_[at_++]);
    if (!text_) return c;
    if (c == 26) {
      ended_ = true;
      return -1;
    }
    if (c == '\r' && at_ < bytes_.size() && bytes_[at_] == '\n') {
      ++at_;
      return '\n';
    }
    return c;
  }

  bool ReadLine(std::string& line, size_t max) {
    line.clear();
    if (max == 0) return false;
    if (!text_) {
      size_t cap = std::min<size_t>(max, 1023);
      if (at_ >= bytes_.size()) return false;
      std::string piece;
      while (piece.size() < cap && at_ < bytes_.size()) {
        char c = bytes_[at_++];
        piece += c;
        if (c == '\n') break;
      }
      line = piece.substr(0, piece.find('\0'));
      return true;
    }
    bool any = false, cut = false;
    while (line.size() < max) {
      int c = GetByte();
      if (c < 0) break;
      any = true;
      if (c == 0) cut = true;
      if (!cut) line += static_cast<char>(c);
      if (c == '\n') break;
    }
    return any;
  }

 private:
  std::string bytes_;
  bool text_;
  size_t at_ = 0;
  bool ended_ = false;
};

std::string RandomBytes(std::mt19937& rng, size_t size) {
  // Mostly letters, with the bytes the rules care about now and then.
  const char special[] = {'\n', '\r', '\0', 26, ' '};
  std::string s;
  std::uniform_int_distribution<int> pick(0, 99);
  for (size_t i = 0; i < size; ++i) {
    int r = pick(rng);
    if (r < 8)
      s += special[static_cast<size_t>(r) % 5];
    else if (r == 8)
      s += std::string(static_cast<size_t>(pick(rng)) * 40, 'x');  // a long run
    else
      s += static_cast<char>('a' + r % 26);
  }
  return s;
}

TEST(InputFile, BlockReaderFollowsTheRules) {
  std::mt19937 rng(1989);
  TempDir dir;
  for (int round = 0; round < 24; ++round) {
    // Small files, and files that cross the 64 KB blocks.
    std::string bytes = RandomBytes(rng, round % 8 == 0 ? 150000 : 3000);
    if (round % 5 == 0) bytes.erase(std::remove(bytes.begin(), bytes.end(), '\x1a'), bytes.end());
    dir.Write("F.TXT", bytes);
    for (bool text : {false, true}) {
      for (size_t max : {size_t{1}, size_t{254}, size_t{2000}}) {
        auto mode = text ? InputFile::Mode::Text : InputFile::Mode::Binary;
        std::unique_ptr<InputFile> files[] = {InputFile::Open(dir / "F.TXT", mode), InputFile::FromBytes(bytes, mode)};
        for (auto& file : files) {
          ASSERT_TRUE(file);
          PlainReader plain(bytes, text);
          std::string want, got;
          // Lines, single bytes and whole lines kept byte for byte, in turn.
          for (int step = 0;; ++step) {
            if (step % 11 == 5) {
              std::string a, b;
              for (int c; a.size() < max && (c = plain.GetByte()) >= 0;) {
                a += static_cast<char>(c);
                if (c == '\n') break;
              }
              bool ended = file->AppendLine(b, max);
              ASSERT_EQ(a, b) << "round " << round << " step " << step;
              ASSERT_EQ(ended, !a.empty() && a.back() == '\n');
              continue;
            }
            if (step % 7 == 3) {
              int a = plain.GetByte(), b = file->GetByte();
              ASSERT_EQ(a, b) << "round " << round << " step " << step;
              continue;
            }
            bool a = plain.ReadLine(want, max), b = file->ReadLine(got, max);
            ASSERT_EQ(a, b) << "round " << round << " text " << text << " max " << max << " step " << step;
            ASSERT_EQ(want, got) << "round " << round << " step " << step;
            if (!a) break;
          }
        }
      }
    }
  }
}

// The reader takes plain bytes many at a time: each byte the rules care
// about, at every place of a run of letters longer than one such step, and
// near the end of the bytes at hand.
TEST(InputFile, StopByteAtEveryPlaceOfARun) {
  for (char stop : {'\n', '\r', '\0', '\x1a'}) {
    for (size_t at = 0; at < 40; ++at) {
      for (size_t length : {at + 1, at + 2, size_t{40}, size_t{300}}) {
        std::string bytes(length, 'q');
        bytes[at] = stop;
        for (bool text : {false, true}) {
          auto mode = text ? InputFile::Mode::Text : InputFile::Mode::Binary;
          std::unique_ptr<InputFile> file = InputFile::FromBytes(bytes, mode);
          PlainReader plain(bytes, text);
          std::string want, got;
          for (int step = 0; step < 8; ++step) {
            bool a = plain.ReadLine(want, 254), b = file->ReadLine(got, 254);
            ASSERT_EQ(a, b) << int{stop} << " at " << at << " of " << length << " text " << text;
            ASSERT_EQ(want, got) << int{stop} << " at " << at << " of " << length << " text " << text;
            if (!a) break;
          }
          std::unique_ptr<InputFile> whole = InputFile::FromBytes(bytes, mode);
          PlainReader plainWhole(bytes, text);
          std::string a, b;
          for (int c; a.size() < 254 && (c = plainWhole.GetByte()) >= 0;) {
            a += static_cast<char>(c);
            if (c == '\n') break;
          }
          whole->AppendLine(b, 254);
          ASSERT_EQ(a, b) << int{stop} << " at " << at << " of " << length << " text " << text;
        }
      }
    }
  }
}

TEST(InputFile, SeekReadAndTellAcrossBlocks) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>('A' + i % 26) + std::string("\n");
  TempDir dir;
  dir.Write("F.TXT", bytes);
  std::unique_ptr<InputFile> files[] = {InputFile::Open(dir / "F.TXT"), InputFile::FromBytes(bytes)};
  for (auto& file : files) {
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Size(), bytes.size());
    char buf[10];
    for (uint64_t offset : {uint64_t{0}, uint64_t{65535}, uint64_t{131072}, uint64_t{59990}, uint64_t{3}}) {
      ASSERT_EQ(file->ReadAt(offset, buf, sizeof buf), sizeof buf);
      EXPECT_EQ(std::string(buf, sizeof buf), bytes.substr(offset, sizeof buf)) << offset;
      EXPECT_EQ(file->Tell(), offset + sizeof buf);
    }
    // Past the end: nothing is read.
    EXPECT_EQ(file->ReadAt(bytes.size() - 4, buf, sizeof buf), 4u);
    EXPECT_EQ(file->ReadAt(bytes.size() + 100, buf, sizeof buf), 0u);
    file->Rewind();
    std::string line;
    ASSERT_TRUE(file->ReadLine(line));
    EXPECT_EQ(line, "A\n");
  }
}

}  // namespace
}  // namespace vexo
