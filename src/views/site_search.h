// The site's code search: a word index of every program's lines and the
// lines' texts, both written as scripts (pages opened from disk cannot
// fetch other files, but they can load scripts).
//
// The word index ("search-words.js") holds every word once, in capitals,
// sorted, with the places it occurs: VEXO_CODE.words is one string of
// lines "WORD postings", the postings groups "F:L,L,L" joined by ';', F the
// file's number less the group before's (the first as it is), L the line's
// number less the line before's in the group (the first as it is), every
// number in base 36.  VEXO_CODE.files names each file: [path, page, shard].
// A word is a run of ASCII letters, digits, '_' and bytes of 128 and over
// (the letters of UTF-8 texts); only ASCII letters are put in capitals.
//
// The texts of a program's lines are its shard, "code-PAGE.js", in parts of
// as many lines as a part of its page ("code-PAGE@2.js" and on): each calls
// VEXO_LINES(shard part, first line, [texts]).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexo {

class CodeSearch {
 public:
  /// `partLines`: the lines of a part of a page and of a shard.
  explicit CodeSearch(uint32_t partLines);

  /// The shard of the program whose page is `page`.
  static std::string ShardName(const std::string& page);

  /// Starts the lines of a program: its path as shown (UTF-8) and its page.
  void BeginFile(const std::string& path, const std::string& page);
  /// The next line of the file begun last (UTF-8), numbered from 1.
  void AddLine(std::string_view text);
  /// The shard part (name, script) of the lines added since the last call;
  /// empty when there are none past the first part.
  std::pair<std::string, std::string> TakeShard();

  /// The word index of every file begun.
  std::string WordScript() const;

  /// The words of `text` in capitals, in order, each once.
  static std::vector<std::string> WordsOf(std::string_view text);

 private:
  struct Postings {
    std::string code;
    uint32_t file = 0, line = 0;
    bool any = false;
  };
  uint32_t partLines_;
  std::vector<std::pair<std::string, std::string>> files_;  // path, page
  std::unordered_map<std::string, Postings> words_;
  std::string word_;         // the word being looked up
  uint32_t line_ = 0;        // of the file begun last
  uint32_t shardFirst_ = 1;  // the first line of the shard part being made
  std::string shard_;        // its texts so far, each a JSON string and a comma
};

}  // namespace vexo
