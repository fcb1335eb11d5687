/*
 * Keeps word lists in lower-case order, searches such lists, and rewrites words in a chosen letter
 * case. InsertWord stores entries sorted, and IsKeyword halves a list that must already be in
 * order, lower-casing its argument first. ParseCaseStyle turns a setting's text into the style
 * that ApplyCase carries out in place.
 */
#include "config/words.h"

#include <algorithm>

#include "platform/files.h"
#include "source/lines.h"

namespace vexo {

// The caller's `word` is lower-cased too, not just the stored copy: "Do" put between "case" and
// "if" comes back as "do".
void InsertWord(WordList& list, std::string& word, int16_t before, int16_t after) {
  word = LowerAscii(word);
  // After every entry that is not greater: equal words keep their order.
  auto it = std::upper_bound(list.begin(), list.end(), word,
                             [](const std::string& w, const WordEntry& e) { return w < e.word; });
  list.insert(it, WordEntry{word, before, after});
}

namespace {

// A leading '&' is skipped so that the case falls on the letter after it: "&name" becomes "&Name",
// or "&nAME" when improper. A lone "&" stays as it is.
void ProperOrImproper(char* w, size_t len, bool proper) {
  size_t i = 0;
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
    case CaseStyle::Proper:
      ProperOrImproper(w, len, true);
      break;
    case CaseStyle::Improper:
      ProperOrImproper(w, len, false);
      break;
    case CaseStyle::NoChange:
      break;
  }
}

void ApplyCase(CaseStyle style, std::string& word) { ApplyCase(style, word.data(), word.size()); }

void RecaseUpper(std::string& w) { ApplyCase(CaseStyle::Upper, w); }
void RecaseLower(std::string& w) { ApplyCase(CaseStyle::Lower, w); }
void RecaseProper(std::string& w) { ApplyCase(CaseStyle::Proper, w); }
void RecaseImproper(std::string& w) { ApplyCase(CaseStyle::Improper, w); }
void RecaseNone(std::string&) {}

// An unknown value returns false and leaves `style` untouched, so the caller's earlier setting
// survives.
bool ParseCaseStyle(const std::string& value, CaseStyle& style) {
  std::string v = LowerAscii(value);
  if (v == "upper") style = CaseStyle::Upper;
  else if (v == "lower") style = CaseStyle::Lower;
  else if (v == "proper") style = CaseStyle::Proper;
  else if (v == "improper") style = CaseStyle::Improper;
  else if (v == "nochange") style = CaseStyle::NoChange;
  else return false;
  return true;
}

bool IsKeyword(const std::vector<WordEntry>& keywords, std::string_view word) {
  if (keywords.empty()) return false;
  std::string w = LowerAscii(word);
  // Signed bounds matter: `high` reaches -1 when the word sorts before the first entry, which ends
  // the loop.
  int low = 0, high = static_cast<int>(keywords.size()) - 1;
  while (low <= high) {
    int mid = (low + high) / 2;
    int r = CompareAbbrev(keywords[static_cast<size_t>(mid)].word, w);
    if (r == 0) return true;
    if (r < 0) low = mid + 1;
    else high = mid - 1;
  }
  return false;
}

}  // namespace vexo
