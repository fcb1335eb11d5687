#include "xref/word_table.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/files.h"
#include "run/run_context.h"
#include "run/status.h"
#include "source/words.h"

namespace vexo {
namespace {

// CompareSlots' order: the bytes with a to z made capitals, unsigned, a
// prefix first.
constexpr struct Fold {
  unsigned char of[256] = {};
  constexpr Fold() {
    for (int c = 0; c < 256; ++c) of[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
} kFold;

bool FoldedLess(std::string_view x, std::string_view y) {
  size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char cx = kFold.of[static_cast<unsigned char>(x[i])];
    unsigned char cy = kFold.of[static_cast<unsigned char>(y[i])];
    if (cx != cy) return cx < cy;
  }
  return x.size() < y.size();
}

/// The `n` bytes at a and b are the same; a short word is compared in line.
bool SameBytes(const char* a, const char* b, size_t n) {
  if (n > 16) return std::memcmp(a, b, n) == 0;
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

WordTable::WordTable() {
  slots_.fill(-1);
  index_.fill(-1);
}

std::string_view WordTable::Word(int slot) const {
  int16_t e = slots_[static_cast<size_t>(slot)];
  return e < 0 ? std::string_view() : TextOf(held_[static_cast<size_t>(e)]);
}

uint64_t WordTable::Count(int slot) const {
  int16_t e = slots_[static_cast<size_t>(slot)];
  return e < 0 ? 0 : held_[static_cast<size_t>(e)].count;
}

std::vector<uint64_t> WordTable::Lines(int slot) const {
  std::vector<uint64_t> lines;
  ForEachLine(slot, [&](uint64_t l) { lines.push_back(l); });
  return lines;
}

void WordTable::Clear() {
  for (const Held& h : held_) {
    slots_[static_cast<size_t>(h.slot)] = -1;
    index_[static_cast<size_t>(h.indexAt)] = -1;
  }
  held_.clear();
  text_.clear();
  bytesUsed_ = 0;
  exhausted_.reset();
  sorted_ = false;
}

void WordTable::Release() {
  Clear();
  std::vector<Held>().swap(held_);
  std::string().swap(text_);
  std::vector<uint8_t>().swap(bytes_);
  bytesUsed_ = 0;
}

uint32_t WordTable::KeyOf(std::string_view word, int& home) {
  // HashWord's sum, in 16 bits, taken from the last byte back: times 257 is
  // a shift and an add.
  uint32_t h = 0;
  for (size_t i = word.size(); i-- > 0;) {
    h = (h << 8) + h + static_cast<uint32_t>(static_cast<int8_t>(static_cast<unsigned char>(word[i])));
  }
  int value = static_cast<int16_t>(static_cast<uint16_t>(h));
  int magnitude = value < 0 ? -value : value;
  home = magnitude % kWordTableSize;
  // The index's hash: its high half.
  return static_cast<uint32_t>(HashText(word) >> 32);
}

int WordTable::ScanForSlot(std::string_view word, int home) const {
  for (int k = 0; k <= kProbeLimit; ++k) {
    int s = ProbeSlot(home, k);
    if (Empty(s) || Word(s) == word) return s;
  }
  return -1;
}

int WordTable::Find(std::string_view word) {
  int home = 0;
  uint32_t key = KeyOf(word, home);
  return FindKeyed(word, key, home);
}

int WordTable::FindKeyed(std::string_view word, uint32_t key, int home) {
  if (sorted_) return ScanForSlot(word, home);
  // A word held is found through the index; the slot it stands in is the
  // first of its probe sequence that was empty when it came, so the walk
  // would have stopped there too.  A word not held stops at the first empty
  // slot of its sequence.
  for (size_t i = IndexHome(key);; i = (i + 1) & (kIndexSize - 1)) {
    int16_t e = index_[i];
    if (e < 0) break;
    const Held& h = held_[static_cast<size_t>(e)];
    if (h.key == key && h.textLength == word.size() &&
        SameBytes(text_.data() + h.textOffset, word.data(), word.size())) {
      return h.slot;
    }
  }
  if (exhausted_.test(static_cast<size_t>(home))) return -1;
  for (int k = 0; k <= kProbeLimit; ++k) {
    int s = ProbeSlot(home, k);
    if (Empty(s)) return s;
  }
  exhausted_.set(static_cast<size_t>(home));
  return -1;
}

size_t WordTable::NewChunk(size_t size) {
  constexpr size_t kDoublingLimit = size_t{1} << 20;
  size_t at = bytesUsed_;
  size_t end = at + kChunkHeader + size;
  // Doubled while small; past that grown as the vector grows, so that
  // room beyond what the chunks take is never touched.
  if (end > bytes_.size()) bytes_.resize(end < kDoublingLimit ? std::max(end, 2 * bytes_.size()) : end);
  bytesUsed_ = end;
  std::fill_n(bytes_.data() + at, kChunkHeader, uint8_t{0});  // no next chunk yet
  return at;
}

void WordTable::Append(Held& h, uint64_t line) {
  // The difference is taken modulo 2^64, so a number below the last one
  // (never made by the file pass) still reads back as it was given.
  uint64_t delta = line - h.last;
  uint8_t buf[10];
  size_t n = 0;
  while (delta >= 0x80) {
    buf[n++] = static_cast<uint8_t>(delta | 0x80);
    delta >>= 7;
  }
  buf[n++] = static_cast<uint8_t>(delta);
  size_t room = ChunkSize(h.chunks - 1) - h.tailUsed;
  if (n > room) {
    // The next chunk is had before anything changes, so that a failure
    // leaves the word as it was.
    size_t next = NewChunk(ChunkSize(h.chunks));
    uint8_t* tail = bytes_.data() + h.tail + kChunkHeader + h.tailUsed;
    std::copy(buf, buf + room, tail);
    for (size_t i = 0; i < kChunkHeader; ++i) bytes_[h.tail + i] = static_cast<uint8_t>(next >> (8 * i));
    h.tail = next;
    h.tailUsed = 0;
    ++h.chunks;
    std::copy(buf + room, buf + n, bytes_.data() + next + kChunkHeader);
    h.tailUsed = static_cast<uint32_t>(n - room);
  } else {
    std::copy(buf, buf + n, bytes_.data() + h.tail + kChunkHeader + h.tailUsed);
    h.tailUsed += static_cast<uint32_t>(n);
  }
  h.last = line;
  ++h.count;
}

void WordTable::Insert(int slot, std::string_view word) {
  int home = 0;
  InsertKeyed(slot, word, KeyOf(word, home));
}

WordTable::Entered WordTable::Enter(std::string_view word) {
  int home = 0;
  uint32_t key = KeyOf(word, home);
  int s = FindKeyed(word, key, home);
  if (s < 0) return Entered::NoSlot;
  if (Empty(s)) {
    try {
      InsertKeyed(s, word, key);
    } catch (const std::bad_alloc&) {
      return Entered::NoMemoryForWord;
    }
  } else {
    try {
      AddOccurrence(s);
    } catch (const std::bad_alloc&) {
      return Entered::NoMemoryForOccurrence;
    }
  }
  return Entered::Yes;
}

void WordTable::InsertKeyed(int slot, std::string_view word, uint32_t key) {
  size_t textSize = text_.size();
  size_t bytesSize = bytesUsed_;
  try {
    if (held_.capacity() == 0) held_.reserve(kWordTableSize);
    Held h;
    h.textOffset = textSize;
    h.textLength = word.size();
    h.key = key;
    for (size_t i = 0; i < 8; ++i) {
      h.prefix = (h.prefix << 8) | (i < word.size() ? kFold.of[static_cast<unsigned char>(word[i])] : 0u);
    }
    h.slot = static_cast<int16_t>(slot);
    text_.append(word);
    h.head = h.tail = NewChunk(ChunkSize(0));
    Append(h, CurrentLine);
    size_t i = IndexHome(h.key);
    while (index_[i] >= 0) i = (i + 1) & (kIndexSize - 1);
    h.indexAt = static_cast<int16_t>(i);
    held_.push_back(h);  // never grows: room for every slot is reserved
    index_[i] = static_cast<int16_t>(held_.size() - 1);
    slots_[static_cast<size_t>(slot)] = static_cast<int16_t>(held_.size() - 1);
  } catch (const std::bad_alloc&) {
    text_.resize(textSize);
    bytesUsed_ = bytesSize;
    throw;
  }
}

void WordTable::AddOccurrence(int slot) {
  Append(held_[static_cast<size_t>(slots_[static_cast<size_t>(slot)])], CurrentLine);
}

void WordTable::Sort(int n) {
  if (n > kWordTableSize) n = kWordTableSize;
  if (n < 0) n = 0;
  // The order CompareSlots defines is total on the slots a table holds
  // (distinct words, empty slots alike), so any sort gives the order of
  // the Shell sort: the empty slots first, then the words ascending.  The
  // first eight folded bytes as one number order most pairs at once (a
  // shorter word's zero padding sorts first; a word that holds a NUL falls
  // back to the whole comparison like any tie).
  struct Key {
    uint64_t prefix;
    int16_t held;
  };
  std::array<Key, kWordTableSize> keys;
  size_t count = 0;
  for (size_t e = 0; e < held_.size(); ++e) {
    if (held_[e].slot >= n) continue;
    keys[count++] = Key{held_[e].prefix, static_cast<int16_t>(e)};
  }
  std::sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count), [this](const Key& a, const Key& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return FoldedLess(TextOf(held_[static_cast<size_t>(a.held)]), TextOf(held_[static_cast<size_t>(b.held)]));
  });
  for (size_t i = 0; i < count; ++i) slots_[static_cast<size_t>(held_[static_cast<size_t>(keys[i].held)].slot)] = -1;
  int at = n - static_cast<int>(count);
  for (size_t i = 0; i < count; ++i, ++at) {
    slots_[static_cast<size_t>(at)] = keys[i].held;
    held_[static_cast<size_t>(keys[i].held)].slot = static_cast<int16_t>(at);
  }
  sorted_ = true;
  exhausted_.reset();
}

void ClearWordTable(WordTable& table) { table.Clear(); }

void ReleaseWordTable(WordTable& table) { table.Release(); }

int HashWord(std::string_view word) {
  uint16_t h = 0;
  for (size_t i = word.size(); i-- > 0;) {
    // Each byte counts as a signed char: bytes above 127 below zero.
    int c = static_cast<unsigned char>(word[i]);
    if (c > 127) c -= 256;
    h = static_cast<uint16_t>(static_cast<int>(h) * 257 + c);
  }
  int value = static_cast<int16_t>(h);
  int magnitude = value < 0 ? -value : value;  // 0 to 32768
  return magnitude % kWordTableSize;
}

int ProbeSlot(int home, int k) {
  int64_t s = (static_cast<int64_t>(home) + static_cast<int64_t>(k) * k) % kWordTableSize;
  return static_cast<int>(s < 0 ? s + kWordTableSize : s);
}

namespace {

[[noreturn]] void OutOfMemory(RunContext& rc, const char* message) {
  rc.out->Write(message);
  rc.errors.Flush();
  FatalExit(rc, FatalKind::Quiet, "", kStatusError);
}

}  // namespace

int FindSlot(RunContext& rc, WordTable& table, std::string& word) {
  if (word.empty()) rc.out->Write("Hash: Word of no length\n");
  for (char& c : word) c = LowerChar(c);
  return table.Find(word);
}

int EnterLoweredWord(RunContext& rc, WordTable& table, std::string_view word) {
  if (word.empty()) rc.out->Write("Hash: Word of no length\n");
  switch (table.Enter(word)) {
    case WordTable::Entered::Yes: return 0;
    case WordTable::Entered::NoSlot: return 1;
    case WordTable::Entered::NoMemoryForWord: OutOfMemory(rc, "Out of memory in MakeOccurrence.\n");
    case WordTable::Entered::NoMemoryForOccurrence: OutOfMemory(rc, "Out of storage memory.\n");
  }
  return 1;
}

int EnterWord(RunContext& rc, WordTable& table, std::string& word) {
  for (char& c : word) c = LowerChar(c);
  return EnterLoweredWord(rc, table, word);
}

int CompareSlots(const WordTable& table, int a, int b) {
  if (table.Empty(a)) return -1;
  if (table.Empty(b)) return 1;
  std::string_view x = table.Word(a);
  std::string_view y = table.Word(b);
  size_t n = x.size() < y.size() ? x.size() : y.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char cx = static_cast<unsigned char>(UpperChar(x[i]));
    unsigned char cy = static_cast<unsigned char>(UpperChar(y[i]));
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  if (x.size() == y.size()) return 0;
  return x.size() < y.size() ? -1 : 1;
}

void SortWordTable(WordTable& table, int n) { table.Sort(n); }

}  // namespace vexo
