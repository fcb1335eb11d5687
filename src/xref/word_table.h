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
#include <unordered_map>
#include <vector>

namespace vexo {

struct RunContext;

/// The number of slots (a prime) and the last probe number.
constexpr int kWordTableSize = 1009;
constexpr int kProbeLimit = 503;
/// The probes FindSlot tries before it asks WordTable::where.
constexpr int kDirectProbes = 8;

/// The line numbers at which one word occurs, in the order they were entered
/// (ascending, since lines are read in order; a word twice on one line has
/// its number twice).  Each number is held as its difference from the one
/// before, seven bits to a byte, so a word takes about one byte per
/// occurrence however long the file is.  Line numbers are never cut to a
/// narrower width.
class Occurrences {
 public:
  /// Appends one occurrence.  On an allocation failure std::bad_alloc is
  /// thrown and the list is unchanged.
  void Add(uint64_t line);
  bool Empty() const { return count_ == 0; }
  uint64_t Count() const { return count_; }
  /// Calls f(line) for each occurrence in order.
  template <class F>
  void ForEach(F&& f) const {
    uint64_t line = 0;
    uint64_t delta = 0;
    int shift = 0;
    for (uint8_t b : bytes_) {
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
  }
  std::vector<uint64_t> Lines() const;

 private:
  std::vector<uint8_t> bytes_;
  uint64_t last_ = 0;
  uint64_t count_ = 0;
};

/// One slot: the word in small letters and its occurrences.  A slot is empty
/// when it has no occurrence; an occupied slot always has at least one.
struct WordSlot {
  std::string word;
  Occurrences occurrences;
  bool Empty() const { return occurrences.Empty(); }
};

struct WordTable {
  std::array<WordSlot, kWordTableSize> slots;
  /// The number of the line being read, 1 for the first line of a file; the
  /// reader of the file keeps it.
  uint64_t CurrentLine = 1;

  // Kept by EnterWord while the table is filled, so that a lookup costs the
  // same however full the table is; FindSlot gives the slot the probe
  // sequence would give.
  /// The slot of every word held beyond the first kDirectProbes probes of
  /// its sequence (those within them are found by probing).
  std::unordered_map<std::string, int> where;
  /// The probe number of the slot FindSlot returned last.
  int lastProbe = 0;
  /// Home slots whose whole probe sequence is occupied (a slot once taken
  /// stays taken until the table is cleared).
  std::bitset<kWordTableSize> exhausted;
  /// Set by the sort: the table is then no longer a hash table.
  bool sorted = false;
  /// The occupied slots, so that clearing and sorting cost what the words
  /// held cost, not the whole table.
  std::vector<int> used;
};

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

/// Orders slots a and b: an empty slot a first (-1) whatever b holds, an
/// empty b after an occupied a (+1); two words by their bytes, unsigned,
/// with a to z taken as capitals, a prefix before the longer word.
int CompareSlots(const WordTable& table, int a, int b);

/// Shell sort of slots 0 to n-1 with the gaps n/2, n/4, ... 1: all empty
/// slots first, then the words in ascending order.
void SortWordTable(WordTable& table, int n);

/// Frees every word and occurrence held; all slots become empty.
void ReleaseWordTable(WordTable& table);

}  // namespace vexo
