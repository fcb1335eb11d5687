#include "xref/word_table.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/files.h"
#include "run/run_context.h"
#include "run/status.h"

namespace vexo {

void Occurrences::Add(uint64_t line) {
  // Room for a few occurrences at once: most words occur a few times.
  if (bytes_.capacity() == 0) bytes_.reserve(8);
  // The difference is taken modulo 2^64, so a number below the last one
  // (never made by the file pass) still reads back as it was given.
  uint64_t delta = line - last_;
  uint8_t buf[10];
  size_t n = 0;
  while (delta >= 0x80) {
    buf[n++] = static_cast<uint8_t>(delta | 0x80);
    delta >>= 7;
  }
  buf[n++] = static_cast<uint8_t>(delta);
  // Inserting at the end either succeeds whole or leaves the bytes as they were.
  bytes_.insert(bytes_.end(), buf, buf + n);
  last_ = line;
  ++count_;
}

std::vector<uint64_t> Occurrences::Lines() const {
  std::vector<uint64_t> lines;
  ForEach([&](uint64_t l) { lines.push_back(l); });
  return lines;
}

void ClearWordTable(WordTable& table) {
  for (int s : table.used) table.slots[static_cast<size_t>(s)] = WordSlot{};
  table.used.clear();
  table.where.clear();
  table.exhausted.reset();
  table.sorted = false;
}

void ReleaseWordTable(WordTable& table) { ClearWordTable(table); }

int HashWord(std::string_view word) {
  uint16_t h = 0;
  for (size_t i = word.size(); i-- > 0;) {
    int c = static_cast<int8_t>(static_cast<unsigned char>(word[i]));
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

/// The probe sequence walked slot by slot, each word compared: the lookup as
/// the table defines it, used once the sort has moved the slots.
int ScanForSlot(const WordTable& table, const std::string& word, int home) {
  for (int k = 0; k <= kProbeLimit; ++k) {
    int s = ProbeSlot(home, k);
    const WordSlot& slot = table.slots[static_cast<size_t>(s)];
    if (slot.Empty() || slot.word == word) return s;
  }
  return -1;
}

[[noreturn]] void OutOfMemory(RunContext& rc, const char* message) {
  Emit(rc, message);
  rc.errors.Flush();
  FatalExit(rc, FatalKind::Quiet, "", kStatusError);
}

}  // namespace

int FindSlot(RunContext& rc, WordTable& table, std::string& word) {
  if (word.empty()) Emit(rc, "Hash: Word of no length\n");
  for (char& c : word) c = LowerChar(c);
  int home = HashWord(word);
  if (table.sorted) return ScanForSlot(table, word, home);

  // A word held stands in the first slot of its sequence that was empty
  // when it came, and the slots before it are all still taken; so the scan
  // would stop at it.  A word not held stops at the first empty slot.
  // Most words are found, or found missing, within a few probes; the map
  // answers for the long sequences of a crowded table.
  for (int k = 0; k < kDirectProbes; ++k) {
    int s = ProbeSlot(home, k);
    const WordSlot& slot = table.slots[static_cast<size_t>(s)];
    if (slot.Empty() || slot.word == word) {
      table.lastProbe = k;
      return s;
    }
  }
  auto it = table.where.find(word);
  if (it != table.where.end()) {
    table.lastProbe = kDirectProbes;
    return it->second;
  }
  if (table.exhausted.test(static_cast<size_t>(home))) return -1;
  for (int k = kDirectProbes; k <= kProbeLimit; ++k) {
    int s = ProbeSlot(home, k);
    if (table.slots[static_cast<size_t>(s)].Empty()) {
      table.lastProbe = k;
      return s;
    }
  }
  table.exhausted.set(static_cast<size_t>(home));
  return -1;
}

int EnterWord(RunContext& rc, WordTable& table, std::string& word) {
  for (char& c : word) c = LowerChar(c);
  int s = FindSlot(rc, table, word);
  if (s < 0) return 1;
  WordSlot& slot = table.slots[static_cast<size_t>(s)];
  if (slot.Empty()) {
    try {
      table.used.reserve(table.used.size() + 1);
      slot.word = word;
      slot.occurrences.Add(table.CurrentLine);
      if (!table.sorted && table.lastProbe >= kDirectProbes) table.where.emplace(word, s);
      table.used.push_back(s);
    } catch (const std::bad_alloc&) {
      table.where.erase(word);
      slot = WordSlot{};
      OutOfMemory(rc, "Out of memory in MakeOccurrence.\n");
    }
  } else {
    try {
      slot.occurrences.Add(table.CurrentLine);
    } catch (const std::bad_alloc&) {
      OutOfMemory(rc, "Out of storage memory.\n");
    }
  }
  return 0;
}

int CompareSlots(const WordTable& table, int a, int b) {
  const WordSlot& sa = table.slots[static_cast<size_t>(a)];
  const WordSlot& sb = table.slots[static_cast<size_t>(b)];
  if (sa.Empty()) return -1;
  if (sb.Empty()) return 1;
  const std::string& x = sa.word;
  const std::string& y = sb.word;
  size_t n = x.size() < y.size() ? x.size() : y.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char cx = static_cast<unsigned char>(UpperChar(x[i]));
    unsigned char cy = static_cast<unsigned char>(UpperChar(y[i]));
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  if (x.size() == y.size()) return 0;
  return x.size() < y.size() ? -1 : 1;
}

void SortWordTable(WordTable& table, int n) {
  if (n > kWordTableSize) n = kWordTableSize;
  if (n < 0) n = 0;
  // The order CompareSlots defines is total on the slots a table holds
  // (distinct words, empty slots alike), so any sort gives the order of
  // the Shell sort: the empty slots first, then the words ascending.
  std::vector<int> words;
  for (int s : table.used) {
    if (s < n) words.push_back(s);
  }
  // CompareSlots' order: the bytes with a to z made capitals, unsigned,
  // a prefix first.
  static constexpr struct Fold {
    unsigned char of[256] = {};
    constexpr Fold() {
      for (int c = 0; c < 256; ++c) of[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
  } kFold;
  auto less = [&table](int a, int b) {
    const std::string& x = table.slots[static_cast<size_t>(a)].word;
    const std::string& y = table.slots[static_cast<size_t>(b)].word;
    size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
      unsigned char cx = kFold.of[static_cast<unsigned char>(x[i])];
      unsigned char cy = kFold.of[static_cast<unsigned char>(y[i])];
      if (cx != cy) return cx < cy;
    }
    return x.size() < y.size();
  };
  // The first eight folded bytes as one number orders most pairs at once
  // (a word holds no NUL, so a shorter word's zero padding sorts first);
  // equal numbers fall back to the whole comparison.
  struct Key {
    uint64_t prefix;
    int slot;
  };
  std::vector<Key> keys;
  keys.reserve(words.size());
  for (int w : words) {
    const std::string& word = table.slots[static_cast<size_t>(w)].word;
    uint64_t prefix = 0;
    for (size_t i = 0; i < 8; ++i) {
      prefix = (prefix << 8) | (i < word.size() ? kFold.of[static_cast<unsigned char>(word[i])] : 0u);
    }
    keys.push_back(Key{prefix, w});
  }
  std::sort(keys.begin(), keys.end(), [&less](const Key& a, const Key& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return less(a.slot, b.slot);
  });
  for (size_t i = 0; i < keys.size(); ++i) words[i] = keys[i].slot;
  std::vector<WordSlot> moved;
  moved.reserve(words.size());
  for (int s : words) moved.push_back(std::move(table.slots[static_cast<size_t>(s)]));
  for (int s : words) table.slots[static_cast<size_t>(s)] = WordSlot{};
  std::vector<int> used;
  for (int s : table.used) {
    if (s >= n) used.push_back(s);
  }
  int at = n - static_cast<int>(moved.size());
  for (WordSlot& slot : moved) {
    used.push_back(at);
    table.slots[static_cast<size_t>(at++)] = std::move(slot);
  }
  table.used = std::move(used);
  table.sorted = true;
  table.where.clear();
  table.exhausted.reset();
}

}  // namespace vexo
