// The S run: every line of a file that holds the search text, blanks and
// letter case ignored, with its line number.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/run_context.h"
#include "programs/programs.h"
#include "source/lines.h"

namespace vexo {

namespace {

/// The text without white space, in capitals.
std::string Squeezed(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (char c : text) {
    if (!IsWhite(static_cast<unsigned char>(c))) key += UpperChar(c);
  }
  return key;
}

/// The line as the search compares it: no white space, cut before an
/// inline comment ("&&"), in capitals.
std::string LineKey(std::string_view line) {
  std::string key = Squeezed(line);
  size_t comment = key.find("&&");
  if (comment != std::string::npos) key.resize(comment);
  return key;
}

/// The first word of a text: the first run of characters that are not
/// word delimiters, after any delimiters at its start.
std::optional<std::string_view> FirstWord(std::string_view text) {
  constexpr std::string_view kDelims = "\t\r(\\=: \n";
  size_t start = text.find_first_not_of(kDelims);
  if (start == std::string_view::npos) return std::nullopt;
  size_t end = text.find_first_of(kDelims, start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

bool IsWord(std::optional<std::string_view> word, std::string_view lower) {
  return word && LowerAscii(*word) == lower;
}

/// The line that ends a TEXT block: ENDTEXT, whole or cut to at least four
/// letters, first on the line in any case.
bool IsEndText(std::string_view line) {
  size_t start = SkipBlanks(line);
  if (start >= line.size() || (line[start] != 'e' && line[start] != 'E')) return false;
  std::optional<std::string_view> word = FirstWord(line.substr(start));
  return word && CompareAbbrev("endtext", LowerAscii(*word)) == 0;
}

}  // namespace

void SearchPageBreak(RunContext& rc) { FooterPageBreak(rc, PrintSearchTitle); }

void SearchFile(RunContext& rc, const std::string& text) {
  PageState& page = rc.page;
  const std::string searchKey = Squeezed(text);
  page.PageNumber = 1;
  page.WrapIndent = static_cast<int16_t>(rc.IndentLevel * rc.config.tablength + 6);

  InputFile& in = *rc.input;
  bool titled = false;
  // Line numbers are not cut to 16 bits: a long file keeps true numbers.
  uint64_t number = 0;
  std::string line;
  while (in.ReadLine(line, 254)) {
    ++number;
    size_t start = SkipBlanks(line);
    std::string_view rest = std::string_view(line).substr(start);
    if (rest.size() < 2 || rest[0] == '*' || rest[0] == '@') continue;
    std::optional<std::string_view> word = FirstWord(rest);
    if (IsWord(word, "note")) continue;
    if (IsWord(word, "text")) {
      // The block is passed over up to its ENDTEXT line, which is searched.
      bool ended = false;
      while (in.ReadLine(line, 254)) {
        ++number;
        if (IsEndText(line)) {
          ended = true;
          break;
        }
      }
      if (!ended) break;
      start = SkipBlanks(line);
    }

    if (LineKey(line).find(searchKey) == std::string::npos) continue;
    if (!titled) {
      PrintSearchTitle(rc);
      Printf(rc, "Search string: %s\n\n", text.c_str());
      titled = true;
    }
    std::string shown = line.substr(start);
    WrapLine(rc, shown);
    Printf(rc, "%4llu  ", static_cast<unsigned long long>(number));
    Emit(rc, rc.LineBuffer);
    ++page.LineCount;
    if (rc.ToPrinter) SearchPageBreak(rc);
  }

  if (rc.ToPrinter && titled) Emit(rc, "\f");
  rc.out->Flush();
  rc.errors.Flush();
}

}  // namespace vexo
