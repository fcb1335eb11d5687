#include "xref/xref.h"

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/files.h"
#include "report/page.h"
#include "run/run_context.h"
#include "run/status.h"
#include "source/lines.h"
#include "source/words.h"
#include "xref/word_table.h"

namespace vexo {
namespace {

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

/// The character at `i`, or 0 past the end of the line.
char At(std::string_view s, size_t i) { return i < s.size() ? s[i] : '\0'; }

/// The position after the word that starts at `pos`; `macro` tells whether
/// the word holds an ampersand.
size_t WordEnd(std::string_view line, size_t pos, bool& macro) {
  bool amp = line[pos] == '&';
  size_t end = pos + 1;
  while (end < line.size() && IsWordChar(Byte(line[end]))) amp |= line[end++] == '&';
  macro = amp;
  return end;
}

/// The bytes at which the scan of a line stops: word starts and quotes.
constexpr struct ScanStops {
  bool of[256] = {};
  constexpr ScanStops() {
    for (int c = 0; c < 256; ++c) of[c] = IsAsciiLetter(static_cast<unsigned char>(c));
    for (char c : {'\\', '.', '_', '&', '\'', '"'}) of[static_cast<unsigned char>(c)] = true;
  }
} kScanStops;

constexpr bool ScanStopsAreWordStartsAndQuotes() {
  for (int c = 0; c < 256; ++c) {
    auto b = static_cast<unsigned char>(c);
    if (kScanStops.of[c] != (IsWordStart(b) || b == '\'' || b == '"')) return false;
  }
  return true;
}
static_assert(ScanStopsAreWordStartsAndQuotes());

/// CR, tab, equals sign, parentheses, colon, blank and line feed end a
/// token.
constexpr struct Delimiters {
  bool of[256] = {};
  constexpr Delimiters() {
    for (char c : {'\r', '\t', '=', '(', ')', ':', ' ', '\n'}) of[static_cast<unsigned char>(c)] = true;
  }
} kDelimiters;

inline bool IsTokenDelimiter(char c) { return kDelimiters.of[static_cast<unsigned char>(c)]; }

/// The line's first token, the first run of characters that are not
/// delimiters (empty when there is none), cut at `most` characters: what
/// the line's first word is taken for (the longest, "endtext", has seven).
std::string_view FirstToken(std::string_view line, size_t most = 7) {
  size_t i = 0;
  while (i < line.size() && IsTokenDelimiter(line[i])) ++i;
  size_t end = i;
  while (end < line.size() && end - i < most && !IsTokenDelimiter(line[end])) ++end;
  return line.substr(i, end - i);
}

/// True when `s` in small letters begins with `prefix` (small letters).
bool BeginsWith(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (LowerChar(s[i]) != prefix[i]) return false;
  }
  return true;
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

/// Configuration::IsKeyword for a word already in small letters: the index
/// answers without lowering a copy.
bool IsLoweredKeyword(const Configuration& cfg, std::string_view word) {
  if (!cfg.keywordIndex.BuiltFor(cfg.KeywordArray.size())) return cfg.IsKeyword(word);
  return !cfg.KeywordArray.empty() && cfg.keywordIndex.Contains(word);
}

/// Enters a word; false, with the message, when the table has no slot for it.
bool Enter(RunContext& rc, WordTable& table, std::string_view word) {
  if (EnterLoweredWord(rc, table, word) == 0) return true;
  ErrorPrintf(rc, "Hash table size exceeded.\n");
  return false;
}

}  // namespace

void XrefLine(RunContext& rc, WordTable& table, std::string& line) {
  LowerAsciiInPlace(line.data(), line.size());
  const Configuration& cfg = rc.config;
  const std::string_view text(line);
  size_t pos = 0;

  // The first word, when the line starts with one (no blanks are skipped).
  bool macro = false;
  if (!text.empty() && IsWordStart(Byte(text[0]))) {
    size_t end = WordEnd(text, 0, macro);
    std::string_view word = text.substr(0, end);
    if (CompareAbbrev("procedure", word) == 0 || CompareAbbrev("do", word) == 0 ||
        CompareAbbrev("function", word) == 0) {
      return;  // a heading or a DO call
    }
    if (At(text, end) != '(' && !IsLoweredKeyword(cfg, word) && !Enter(rc, table, word)) return;
    // The character after the word is passed over unexamined.
    pos = end + 1;
  }

  while (pos < text.size()) {
    // Blanks, digits and operators between the words are passed over.
    if (!kScanStops.of[Byte(text[pos])]) {
      ++pos;
      continue;
    }
    char ch = text[pos];
    if (ch == '\'' || ch == '"') {
      size_t close = text.find(ch, pos + 1);
      if (close == std::string_view::npos) return;
      pos = close + 1;
      continue;
    }
    if (ch == '&' && At(text, pos + 1) == '&') return;  // the rest is a comment
    size_t end = WordEnd(text, pos, macro);
    std::string_view word = text.substr(pos, end - pos);
    char next = At(text, end);
    if (CompareAbbrev("procedure", word) == 0) return;
    bool logical = word[0] == '.';
    bool alias = next == '-' && At(text, end + 1) == '>';
    if (logical || macro || word == "m" || alias) {
      pos = end;  // the next character is examined
      continue;
    }
    if (next != '(' && !IsLoweredKeyword(cfg, word) && !Enter(rc, table, word)) return;
    pos = end + 1;
  }
}

void XrefPageBreak(RunContext& rc) {
  if (!PageBreak(rc, PagedReport::Xref)) return;
  Emit(rc, "XREF Table\n");
  rc.page.LineCount = 9;
}

/// Appends `text` padded with blanks to `width` on the right.
void AppendPadded(std::string& out, std::string_view text, size_t width) {
  out.append(text);
  if (text.size() < width) out.append(width - text.size(), ' ');
}

/// Appends a line number as "%-4llu " would.
void AppendNumber(std::string& out, uint64_t n) {
  char text[24];
  char* end = text + 20;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (end - p < 4) *end++ = ' ';
  *end++ = ' ';
  out.append(p, static_cast<size_t>(end - p));
}

void PrintWordTable(RunContext& rc, const WordTable& table) {
  // The rows are built one after the other in one buffer, written when it
  // is full; on the printer each row is written as soon as it is built, as
  // a page break may follow it.
  constexpr size_t kBatch = 65536;
  std::string out;
  auto endRow = [&] {
    if (rc.ToPrinter || out.size() >= kBatch) {
      Emit(rc, out);
      out.clear();
    }
    CountLine(rc);
    XrefPageBreak(rc);
  };
  for (int s = 0; s < kWordTableSize; ++s) {
    if (table.Empty(s)) continue;
    out += '\n';
    // The word is written up to a NUL it holds, as a C string would be.
    std::string_view word = table.Word(s);
    AppendPadded(out, word.substr(0, word.find('\0')), 12);
    out += "  ";
    int counter = 0;
    table.ForEachLine(s, [&](uint64_t line) {
      if (counter == 12) {
        endRow();
        out += "\n              ";
        counter = 0;
      }
      AppendNumber(out, line);
      ++counter;
    });
    endRow();
  }
  if (!out.empty()) Emit(rc, out);
}

void XrefFile(RunContext& rc) {
  rc.page.LineCount = 0;
  const std::string path = rc.entry ? rc.entry->DiskPath() : std::string();
  std::unique_ptr<InputFile> in = InputFile::Open(path, InputFile::Mode::Text);
  if (!in) {
    ErrorPrintf(rc, "Can't open input file %s.\n", path.c_str());
    ErrorPrintf(rc, "vexo: %s: %s\n", path.c_str(), WhyNotReadable(path).c_str());
    FatalExit(rc, FatalKind::Quiet, "", kStatusError);
  }

  // One table serves every file of the run: clearing it costs what the last
  // file's words cost.
  static std::unique_ptr<WordTable> reused;
  if (!reused) reused = std::make_unique<WordTable>();
  WordTable* table = reused.get();
  ClearWordTable(*table);
  table->CurrentLine = 1;
  bool inTextBlock = false;
  std::string line;
  while (in->ReadLine(line, kLinePiece)) {
    // The blanks before the first character; when they are all token
    // delimiters too (no vertical tab or form feed), the first token starts
    // after them.
    size_t p = 0;
    bool otherBlanks = false;
    while (p < line.size() && IsWhite(Byte(line[p]))) otherBlanks |= !IsTokenDelimiter(line[p++]);
    if (line.size() >= 2 && At(line, p) != '*') {
      std::string_view t = FirstToken(otherBlanks ? std::string_view(line) : std::string_view(line).substr(p));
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
  PrintFileTitle(rc, FileTitle::Xref);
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
