#include "xref/xref.h"

#include <cstdint>
#include <memory>
#include <string_view>

#include "config/words.h"
#include "driver/run_context.h"
#include "driver/status.h"
#include "platform/files.h"
#include "report/page.h"
#include "source/lines.h"
#include "xref/word_table.h"

namespace vexo {
namespace {

/// The longest piece of a line that one read delivers, line end included.
constexpr size_t kLinePiece = 254;

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

/// The character at `i`, or 0 past the end of the line.
char At(std::string_view s, size_t i) { return i < s.size() ? s[i] : '\0'; }

/// The position after the word that starts at `pos`.
size_t WordEnd(std::string_view line, size_t pos) {
  size_t end = pos + 1;
  while (end < line.size() && IsWordChar(Byte(line[end]))) ++end;
  return end;
}

bool IsTokenDelimiter(char c) {
  return c == '\r' || c == '\t' || c == '=' || c == '(' || c == ')' || c == ':' || c == ' ' ||
         c == '\n';
}

/// The line's first token in small letters: the first run of characters
/// that are not delimiters (empty when there is none).
std::string FirstToken(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsTokenDelimiter(line[i])) ++i;
  size_t end = i;
  while (end < line.size() && !IsTokenDelimiter(line[end])) ++end;
  return LowerAscii(line.substr(i, end - i));
}

bool BeginsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

/// Counts a printed line; the count stops at its largest value (it only
/// matters against the page length, under P).
void CountLine(RunContext& rc) {
  if (rc.page.LineCount < INT16_MAX) ++rc.page.LineCount;
}

void FlushAll(RunContext& rc) {
  rc.out->Flush();
  rc.errors.Flush();
}

/// Enters a word; false, with the message, when the table has no slot for it.
bool Enter(RunContext& rc, WordTable& table, std::string_view word) {
  std::string copy(word);
  if (EnterWord(rc, table, copy) == 0) return true;
  ErrorPrintf(rc, "Hash table size exceeded.\n");
  return false;
}

}  // namespace

void XrefLine(RunContext& rc, WordTable& table, std::string& line) {
  for (char& c : line) c = LowerChar(c);
  const std::vector<WordEntry>& keywords = rc.config.KeywordArray;
  const std::string_view text(line);
  size_t pos = 0;

  // The first word, when the line starts with one (no blanks are skipped).
  if (!text.empty() && IsWordStart(Byte(text[0]))) {
    size_t end = WordEnd(text, 0);
    std::string_view word = text.substr(0, end);
    if (CompareAbbrev("procedure", word) == 0 || CompareAbbrev("do", word) == 0 ||
        CompareAbbrev("function", word) == 0) {
      return;  // a heading or a DO call
    }
    if (!IsKeyword(keywords, word) && At(text, end) != '(' && !Enter(rc, table, word)) return;
    // The character after the word is passed over unexamined.
    pos = end + 1;
  }

  while (pos < text.size()) {
    char ch = text[pos];
    if (ch == '\'' || ch == '"') {
      size_t close = text.find(ch, pos + 1);
      if (close == std::string_view::npos) return;
      pos = close + 1;
      continue;
    }
    if (ch == '&' && At(text, pos + 1) == '&') return;  // the rest is a comment
    if (!IsWordStart(Byte(ch))) {
      ++pos;
      continue;
    }
    size_t end = WordEnd(text, pos);
    std::string_view word = text.substr(pos, end - pos);
    char next = At(text, end);
    if (CompareAbbrev("procedure", word) == 0) return;
    bool logical = word[0] == '.';
    bool macro = word.find('&') != std::string_view::npos;
    bool alias = next == '-' && At(text, end + 1) == '>';
    if (logical || macro || word == "m" || alias) {
      pos = end;  // the next character is examined
      continue;
    }
    if (!IsKeyword(keywords, word) && next != '(' && !Enter(rc, table, word)) return;
    pos = end + 1;
  }
}

void XrefPageBreak(RunContext& rc) {
  if (!rc.ToPrinter || rc.page.LineCount < rc.page.PageLength) return;
  Emit(rc, "\f");
  FlushAll(rc);
  PrintXrefTitle(rc);
  Emit(rc, "XREF Table\n");
  rc.page.LineCount = 9;
}

void PrintWordTable(RunContext& rc, const WordTable& table) {
  for (const WordSlot& slot : table.slots) {
    if (slot.Empty()) continue;
    Printf(rc, "\n%-12s  ", slot.word.c_str());
    int counter = 0;
    slot.occurrences.ForEach([&](uint64_t line) {
      if (counter == 12) {
        CountLine(rc);
        XrefPageBreak(rc);
        Emit(rc, "\n              ");
        counter = 0;
      }
      Printf(rc, "%-4llu ", static_cast<unsigned long long>(line));
      ++counter;
    });
    CountLine(rc);
    XrefPageBreak(rc);
  }
}

void XrefFile(RunContext& rc) {
  rc.page.LineCount = 0;
  const std::string path = rc.entry ? rc.entry->DiskPath() : std::string();
  std::unique_ptr<InputFile> in = InputFile::Open(path, InputFile::Mode::Text);
  if (!in) {
    ErrorPrintf(rc, "Can't open input file %s.\n", path.c_str());
    FatalExit(rc, FatalKind::Quiet, "", kStatusError);
  }

  auto table = std::make_unique<WordTable>();
  ClearWordTable(*table);
  table->CurrentLine = 1;
  bool inTextBlock = false;
  std::string line;
  while (in->ReadLine(line, kLinePiece)) {
    size_t p = SkipBlanks(line);
    if (line.size() >= 2 && At(line, p) != '*') {
      std::string t = FirstToken(line);
      if (!BeginsWith(t, "note")) {
        if (BeginsWith(t, "text")) {
          inTextBlock = true;
        } else if (inTextBlock && BeginsWith(t, "endtext")) {
          inTextBlock = false;
        }
        if (!inTextBlock) XrefLine(rc, *table, line);
      }
    }
    ++table->CurrentLine;
  }

  SortWordTable(*table, kWordTableSize);
  PrintXrefTitle(rc);
  Emit(rc, "XREF Table\n");
  PrintWordTable(rc, *table);
  Emit(rc, "\n\n");
  if (rc.ToPrinter) {
    Emit(rc, "\f");
    FlushAll(rc);
  }
  in.reset();
  ReleaseWordTable(*table);
}

}  // namespace vexo
