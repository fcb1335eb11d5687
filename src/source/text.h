// The xBase languages' rules for words of program text: how a command word
// may be abbreviated, and words held in small letters for lookups.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace vexo {

/// The abbreviation rule of the interpreters: the first `length`
/// characters of a word of `fullLength` stand for it when they are all of
/// it, or at least four.
constexpr bool AbbreviationStands(size_t length, size_t fullLength) {
  return length == fullLength || (length >= 4 && length < fullLength);
}

/// `word` is `full` or an abbreviation of it, letter case ignored: how the
/// interpreters take a command word.
inline bool IsAbbreviationOf(std::string_view word, std::string_view full) {
  return word.size() <= full.size() && AbbreviationStands(word.size(), full.size()) &&
         EqualIgnoringCase(word, full.substr(0, word.size()));
}

/// Compares a word in small letters with a language word (in small
/// letters) under the abbreviation rule, for a search of a sorted list: 0
/// when the word is it or an abbreviation of it; -1 when the word lies
/// after it, 1 when before.
inline int CompareAbbrev(std::string_view languageWord, std::string_view word) {
  size_t i = 0;
  for (; i < word.size(); ++i) {
    if (i >= languageWord.size()) return -1;
    auto kc = static_cast<unsigned char>(languageWord[i]);
    auto wc = static_cast<unsigned char>(word[i]);
    if (kc < wc) return -1;
    if (kc > wc) return 1;
  }
  return AbbreviationStands(word.size(), languageWord.size()) ? 0 : 1;
}

/// A word in small letters (ASCII), held on the stack when it is short, for
/// lookups that must not allocate for every word.
class LoweredWord {
 public:
  explicit LoweredWord(std::string_view word) {
    if (word.size() <= sizeof small_) {
      for (size_t i = 0; i < word.size(); ++i) small_[i] = LowerChar(word[i]);
      view_ = std::string_view(small_, word.size());
    } else {
      large_ = LowerAscii(word);
      view_ = large_;
    }
  }
  LoweredWord(const LoweredWord&) = delete;
  LoweredWord& operator=(const LoweredWord&) = delete;
  std::string_view View() const { return view_; }

 private:
  char small_[64];
  std::string large_;
  std::string_view view_;
};

}  // namespace vexo
