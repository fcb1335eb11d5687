/*
 * Keeps sorted lists of lowered words, changes the letter case of words in place, and tells
 * whether a word is a keyword or an accepted abbreviation of one. InsertWord keeps a list in the
 * ascending order that IsKeyword's halving relies on. KeywordIndex answers the same question by
 * hashing: Build joins the words into one text and enters their accepted spellings in a table,
 * which Contains then probes with the same HashText. IsKeyword lowers the word itself, while
 * Contains needs it lowered already.
 */
#include "source/words.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "source/lines.h"
#include "source/text.h"

namespace vexo {

void InsertWord(WordList& list, std::string& word, int16_t before, int16_t after) {
  word = LowerAscii(word);
  // After every entry that is not greater: equal words keep their order.
  auto it = std::upper_bound(list.begin(), list.end(), word,
                             [](const std::string& w, const WordEntry& e) { return w < e.word; });
  list.insert(it, WordEntry{word, before, after});
}

namespace {

void ProperOrImproper(char* w, size_t len, bool proper) {
  size_t i = 0;
  // A leading '&' is stepped over, so that the first letter after it sets the pattern: "&total"
  // becomes "&Total" when proper and "&tOTAL" when improper.
  if (len > 0 && w[0] == '&') i = 1;
  if (i >= len) return;
  w[i] = proper ? UpperChar(w[i]) : LowerChar(w[i]);
  for (++i; i < len; ++i) w[i] = proper ? LowerChar(w[i]) : UpperChar(w[i]);
}

}  // namespace

void ApplyCase(CaseStyle style, char* w, size_t len) {
  switch (style) {
    case CaseStyle::Upper:
      for (size_t i = 0; i < len; ++i) w[i] = UpperChar(w[i]);
      break;
    case CaseStyle::Lower:
      for (size_t i = 0; i < len; ++i) w[i] = LowerChar(w[i]);
      break;
    case CaseStyle::Proper: ProperOrImproper(w, len, true); break;
    case CaseStyle::Improper: ProperOrImproper(w, len, false); break;
    case CaseStyle::NoChange: break;
  }
}

void ApplyCase(CaseStyle style, std::string& word) { ApplyCase(style, word.data(), word.size()); }

void RecaseUpper(std::string& w) { ApplyCase(CaseStyle::Upper, w); }
void RecaseLower(std::string& w) { ApplyCase(CaseStyle::Lower, w); }
void RecaseProper(std::string& w) { ApplyCase(CaseStyle::Proper, w); }
void RecaseImproper(std::string& w) { ApplyCase(CaseStyle::Improper, w); }
void RecaseNone(std::string&) {}

// An unknown value returns false and leaves `style` as it was.
bool ParseCaseStyle(const std::string& value, CaseStyle& style) {
  std::string v = LowerAscii(value);
  if (v == "upper")
    style = CaseStyle::Upper;
  else if (v == "lower")
    style = CaseStyle::Lower;
  else if (v == "proper")
    style = CaseStyle::Proper;
  else if (v == "improper")
    style = CaseStyle::Improper;
  else if (v == "nochange")
    style = CaseStyle::NoChange;
  else
    return false;
  return true;
}

bool IsKeyword(const std::vector<WordEntry>& keywords, std::string_view word) {
  if (keywords.empty()) return false;
  // Must outlive `w`, which points into its buffer.
  LoweredWord lowered(word);
  std::string_view w = lowered.View();
  // Signed, because `high` becomes -1 when the word sorts before the first entry.
  int low = 0, high = static_cast<int>(keywords.size()) - 1;
  while (low <= high) {
    int mid = (low + high) / 2;
    // Against "replace", "repl" gives 0, but "rep" is too short and gives 1: the search goes on
    // below, where a whole word "rep" would stand.
    int r = CompareAbbrev(keywords[static_cast<size_t>(mid)].word, w);
    if (r == 0) return true;
    if (r < 0)
      low = mid + 1;
    else
      high = mid - 1;
  }
  return false;
}

uint64_t HashText(std::string_view s) {
  // Eight bytes at a time, each step mixed by a multiply and a shift; the
  // last bytes read as one number of up to eight (overlapping the ones
  // before when the text is long enough; the length is mixed in first).
  const size_t n = s.size();
  const char* p = s.data();
  auto load = [p](size_t at, size_t bytes) {
    uint64_t w = 0;
    std::memcpy(&w, p + at, bytes);
    return w;
  };
  uint64_t h = (n + 1) * 0x9E3779B97F4A7C15ull;
  uint64_t w = 0;
  if (n >= 8) {
    size_t i = 0;
    // Stops while one to eight bytes are left, for the load at n - 8: with n = 20 the loop takes
    // bytes 0 to 15 and the last load bytes 12 to 19.
    for (; i + 8 < n; i += 8) {
      h = (h ^ load(i, 8)) * 0xFF51AFD7ED558CCDull;
      h ^= h >> 29;
    }
    w = load(n - 8, 8);
  } else if (n >= 4) {
    w = load(0, 4) | (load(n - 4, 4) << 32);
  } else if (n > 0) {
    // For one byte all three reads give the same one, and for two the last is read twice; the
    // length in `h` keeps such texts apart.
    w = static_cast<uint64_t>(static_cast<unsigned char>(p[0])) |
        static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
        static_cast<uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
  }
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 32);
}

// The spelling must already stand in `text_`, and the table needs a free entry, or the probe would
// not end.
void KeywordIndex::Insert(size_t offset, size_t length) {
  if (length == 0) {
    hasEmpty_ = true;
    return;
  }
  Entry entry{static_cast<uint32_t>(offset), static_cast<uint32_t>(length), 0};
  std::string_view s = At(entry);
  uint64_t h = HashText(s);
  entry.tag = static_cast<uint32_t>(h >> 32);
  size_t mask = table_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    if (table_[i].length == 0) {
      table_[i] = entry;
      return;
    }
    // Keywords can share a prefix, as "replace" and "replicate" share "repl"; it is entered once.
    if (At(table_[i]) == s) return;
  }
}

void KeywordIndex::Build(const std::vector<WordEntry>& keywordArray) {
  Clear();
  // A keyword takes itself, and each prefix of four letters or more.
  size_t spellings = 0;
  // "replace" counts 4: itself and its prefixes of 4, 5 and 6 letters.
  for (const WordEntry& e : keywordArray) spellings += 1 + (e.word.size() > 4 ? e.word.size() - 4 : 0);
  // Doubling from 16 keeps the size a power of two, as the masks need, and at least half the
  // entries free: 20 spellings get 64.
  size_t capacity = 16;
  while (capacity < 2 * spellings) capacity *= 2;
  size_t total = 0;
  for (const WordEntry& e : keywordArray) total += e.word.size();
  text_.reserve(total);
  for (const WordEntry& e : keywordArray) text_ += e.word;
  table_.assign(capacity, Entry{});
  size_t at = 0;
  for (const WordEntry& e : keywordArray) {
    size_t length = e.word.size();
    Insert(at, length);
    for (size_t n = 4; n < length; ++n) Insert(at, n);
    at += length;
  }
  built_ = true;
  size_ = keywordArray.size();
}

bool KeywordIndex::Contains(std::string_view word) const {
  if (word.empty()) return hasEmpty_;
  if (table_.empty()) return false;
  size_t mask = table_.size() - 1;
  uint64_t h = HashText(word);
  auto tag = static_cast<uint32_t>(h >> 32);
  // Most other spellings are told apart by the tag, without a look at
  // their letters.
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const Entry& e = table_[i];
    // Entries are not removed singly, so a free one on the probe path proves the word absent.
    if (e.length == 0) return false;
    if (e.tag == tag && e.length == word.size() &&
        std::memcmp(text_.data() + e.offset, word.data(), word.size()) == 0) {
      return true;
    }
  }
}

void KeywordIndex::Clear() {
  text_.clear();
  table_.clear();
  hasEmpty_ = false;
  built_ = false;
  size_ = 0;
}

}  // namespace vexo
