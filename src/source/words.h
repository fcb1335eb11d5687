// The word lists of the configuration (control words, keywords and
// user-defined function names), the file-opening command texts, the extension
// groups, and the recasing styles.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

/// One word of a word list, in small letters, with the two indentation
/// changes of a control word (0 and 0 for keywords).
struct WordEntry {
  std::string word;
  int16_t IndentBefore = 0;
  int16_t IndentAfter = 0;
};

/// A word list in ascending order of word; equal words keep the order in
/// which they were inserted.
using WordList = std::vector<WordEntry>;

/// Lowers `word` in place and inserts a copy after every entry that is not
/// greater than it.
void InsertWord(WordList& list, std::string& word, int16_t before, int16_t after);

/// One group of the undocumented-files report: "/EXT1/EXT2/" and its message.
struct ExtensionGroup {
  std::string extensions;
  std::string message;
};

enum class CaseStyle { Upper, Lower, Proper, Improper, NoChange };

/// Recases one word in place.
void RecaseUpper(std::string& word);
void RecaseLower(std::string& word);
void RecaseProper(std::string& word);
void RecaseImproper(std::string& word);
void RecaseNone(std::string& word);
/// Applies a style to `len` characters at `word` (the text changes in place).
void ApplyCase(CaseStyle style, char* word, size_t len);
void ApplyCase(CaseStyle style, std::string& word);

/// True when the configuration value names a style ("upper", "lower",
/// "proper", "improper", "nochange", any case); sets `style`.
bool ParseCaseStyle(const std::string& value, CaseStyle& style);

/// The keywords as a sorted array, searched by halving: true when `word`
/// (compared in small letters) is a keyword or an abbreviation of one of at
/// least four letters.
bool IsKeyword(const std::vector<WordEntry>& keywordArray, std::string_view word);

/// A hash of a text's bytes, read eight (or four) at a time and mixed by
/// multiplies, the length first: for the lookup tables of words.
uint64_t HashText(std::string_view s);

/// The same answer as IsKeyword over one sorted keyword array, from a hash
/// set of every spelling it takes (each keyword, and each of its prefixes of
/// four letters or more), built once.
class KeywordIndex {
 public:
  void Build(const std::vector<WordEntry>& keywordArray);
  /// True once built from an array of `size` words.
  bool BuiltFor(size_t size) const { return built_ && size_ == size; }
  /// `word` is in small letters.
  bool Contains(std::string_view word) const;
  void Clear();

 private:
  void Insert(size_t offset, size_t length);
  // Open addressing over a power-of-two table of spellings, each a piece
  // of `text_` (offset and length, so that a copy of the index stands on
  // its own), with the high half of its hash; a length of 0 marks a free
  // entry (the empty spelling is kept aside).
  struct Entry {
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t tag = 0;
  };
  std::string_view At(const Entry& e) const { return std::string_view(text_).substr(e.offset, e.length); }
  std::string text_;
  std::vector<Entry> table_;
  bool hasEmpty_ = false;
  bool built_ = false;
  size_t size_ = 0;
};

}  // namespace vexo
