// The store behind the cross-reference: a fixed table of 1009 slots, open
// addressing with quadratic probing, that maps each word of a program file
// (in small letters) to the numbers of the lines on which it occurs, and the
// sort that puts the table in alphabetical order for printing.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

struct RunContext;

/// The number of slots (a prime) and the last probe number.
constexpr int kWordTableSize = 1009;
constexpr int kProbeLimit = 503;

/// The table.  Each slot names one of the words held (or none); the words
/// and their line numbers live in three stores that are emptied, not freed,
/// when the table is cleared, so that a run over many files allocates only
/// while the stores grow:
///   - the words' letters, one after the other, in one string;
///   - the line numbers, each held as its difference from the one before,
///     seven bits to a byte (about one byte per occurrence however long the
///     file is; numbers are never cut to a narrower width), in chunks of one
///     byte store, each chunk of a word twice the size of the one before (up
///     to 4 KB) and led by the offset of the next;
///   - an index from a hash of each word to the word, so that finding a word
///     costs the same however full the probe sequences are.
class WordTable {
 public:
  WordTable();

  /// The number of the line being read, 1 for the first line of a file; the
  /// reader of the file keeps it.
  uint64_t CurrentLine = 1;

  /// A slot is empty when it holds no word; an occupied slot has at least
  /// one occurrence.
  bool Empty(int slot) const { return slots_[static_cast<size_t>(slot)] < 0; }
  /// The word of an occupied slot (empty for an empty slot).
  std::string_view Word(int slot) const;
  /// The occurrences of the slot's word.
  uint64_t Count(int slot) const;
  /// Calls f(line) for each occurrence of the slot's word, in the order
  /// they were entered (ascending, since lines are read in order; a word
  /// twice on one line has its number twice).
  template <class F>
  void ForEachLine(int slot, F&& f) const;
  std::vector<uint64_t> Lines(int slot) const;

  /// Empties every slot; the stores keep their room.
  void Clear();
  /// Empties every slot and gives the stores' memory back.
  void Release();

  /// The slot that holds `word` (in small letters), or the empty slot where
  /// it belongs, or -1 when its home slot and 503 probes hold other words.
  int Find(std::string_view word);
  /// Puts `word` (in small letters, not held) into the empty slot `slot`
  /// with one occurrence at CurrentLine.  std::bad_alloc leaves the table as
  /// it was.
  void Insert(int slot, std::string_view word);
  /// Adds an occurrence at CurrentLine to the word of an occupied slot.
  /// std::bad_alloc leaves the table as it was.
  void AddOccurrence(int slot);
  /// Find, then Insert or AddOccurrence, with one look at the word's
  /// letters for its hashes.
  enum class Entered { Yes, NoSlot, NoMemoryForWord, NoMemoryForOccurrence };
  Entered Enter(std::string_view word);
  /// Orders the words of slots 0 to n-1 (see SortWordTable).
  void Sort(int n);
  bool Sorted() const { return sorted_; }

 private:
  struct Held {
    size_t textOffset = 0;
    size_t textLength = 0;
    uint64_t prefix = 0;  // its first eight bytes folded, for the sort
    uint32_t key = 0;     // the index hash
    int16_t slot = 0;     // the slot that names the word
    int16_t indexAt = 0;  // its place in index_
    size_t head = 0;      // the first chunk of its line numbers
    size_t tail = 0;      // the chunk being filled
    uint32_t tailUsed = 0;
    uint32_t chunks = 1;  // chunks so far
    uint64_t last = 0;    // the last line number entered
    uint64_t count = 0;
  };
  static constexpr size_t kIndexSize = 2048;  // a power of two, over twice the slots
  static constexpr size_t kChunkHeader = sizeof(uint64_t);
  /// The payload bytes of a word's chunk number k (0 for the first).
  static size_t ChunkSize(uint32_t k) { return k >= 9 ? 4096 : size_t{8} << k; }
  /// The index hash of a word, and its home slot (HashWord) in `home`.
  static uint32_t KeyOf(std::string_view word, int& home);
  static size_t IndexHome(uint32_t key) { return (key * 2654435761u) >> 21; }
  std::string_view TextOf(const Held& h) const { return std::string_view(text_).substr(h.textOffset, h.textLength); }
  /// Appends a chunk of `size` payload bytes to the byte store; its offset.
  size_t NewChunk(size_t size);
  void Append(Held& h, uint64_t line);
  int ScanForSlot(std::string_view word, int home) const;
  int FindKeyed(std::string_view word, uint32_t key, int home);
  void InsertKeyed(int slot, std::string_view word, uint32_t key);

  std::array<int16_t, kWordTableSize> slots_;  // an index into held_, or -1
  std::array<int16_t, kIndexSize> index_;      // an index into held_, or -1
  std::vector<Held> held_;
  std::string text_;
  std::vector<uint8_t> bytes_;  // room: grows, never shrinks until Release
  size_t bytesUsed_ = 0;        // the part of bytes_ the chunks take
  /// Home slots whose whole probe sequence is occupied (a slot once taken
  /// stays taken until the table is cleared).
  std::bitset<kWordTableSize> exhausted_;
  /// Set by the sort: the slots are then no longer in hash order, and a
  /// lookup walks the probe sequence comparing words.
  bool sorted_ = false;
};

template <class F>
void WordTable::ForEachLine(int slot, F&& f) const {
  int16_t e = slots_[static_cast<size_t>(slot)];
  if (e < 0) return;
  const Held& h = held_[static_cast<size_t>(e)];
  uint64_t line = 0;
  uint64_t delta = 0;
  int shift = 0;
  size_t chunk = h.head;
  for (uint32_t k = 0; k < h.chunks; ++k) {
    const uint8_t* at = bytes_.data() + chunk + kChunkHeader;
    size_t n = k + 1 == h.chunks ? h.tailUsed : ChunkSize(k);
    for (size_t i = 0; i < n; ++i) {
      uint8_t b = at[i];
      delta |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (b & 0x80) {
        shift += 7;
        continue;
      }
      line += delta;
      f(line);
      delta = 0;
      shift = 0;
    }
    uint64_t next = 0;
    for (size_t i = 0; i < kChunkHeader; ++i) next |= static_cast<uint64_t>(bytes_[chunk + i]) << (8 * i);
    chunk = static_cast<size_t>(next);
  }
}

/// Makes every slot empty.
void ClearWordTable(WordTable& table);

/// The home slot of a word, 0 to 1008: the sum of its bytes, taken as signed
/// 8-bit values, times 257 to the power of their positions, in 16 bits; the
/// magnitude of that read as a signed 16-bit value, modulo 1009.
int HashWord(std::string_view word);

/// The slot of probe `k` (0 to 503) from `home`: (home + k * k) modulo 1009.
int ProbeSlot(int home, int k);

/// Lowers `word` in place and returns the slot that holds it, or the empty
/// slot where it belongs, or -1 when the home slot and its 503 probes all
/// hold other words.  An empty word is reported on the report output and
/// then looked up like any other.
int FindSlot(RunContext& rc, WordTable& table, std::string& word);

/// Lowers `word` in place and enters one occurrence of it at CurrentLine.
/// Returns 0 when entered, 1 when no slot was found (nothing is recorded).
/// Ends the run when the memory for the occurrence cannot be had.
int EnterWord(RunContext& rc, WordTable& table, std::string& word);

/// EnterWord for a word already in small letters.
int EnterLoweredWord(RunContext& rc, WordTable& table, std::string_view word);

/// Orders slots a and b: an empty slot a first (-1) whatever b holds, an
/// empty b after an occupied a (+1); two words by their bytes, unsigned,
/// with a to z taken as capitals, a prefix before the longer word.
int CompareSlots(const WordTable& table, int a, int b);

/// Sorts slots 0 to n-1 as a Shell sort with the gaps n/2, n/4, ... 1 and
/// CompareSlots would: all empty slots first, then the words in ascending
/// order.
void SortWordTable(WordTable& table, int n);

/// Frees every word and occurrence held; all slots become empty.
void ReleaseWordTable(WordTable& table);

}  // namespace vexo
