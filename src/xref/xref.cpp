#include "xref/xref.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/files.h"
#include "report/page.h"
#include "run/run_context.h"
#include "run/status.h"
#include "source/lines.h"
#include "source/statements.h"
#include "source/text.h"
#include "source/text_blocks.h"
#include "source/tokens.h"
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

/// The delimiters of the line's first token: CR, tab, equals sign,
/// parentheses, colon, blank and line feed.
constexpr DelimiterSet kFirstTokenDelims{"\t=(): "};

/// The longest first word the reader tells apart ("endtext"): no more of
/// the first token is looked at.
constexpr size_t kFirstTokenMost = 7;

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

/// The words of the statement table after which a line holds no names:
/// as its first word, and wherever they stand.
constexpr StatementIndex kPassedLines([](const StatementWord& w) {
  return w.after == After::Nothing && w.xref != XrefRule::Reads;
});
constexpr StatementIndex kLineEnds([](const StatementWord& w) {
  return w.after == After::Nothing && w.xref == XrefRule::EndsLine;
});
static_assert(kPassedLines.Unambiguous());

}  // namespace

// The words of a line are not cut by the tokenizer (source/tokens.h): a word
// here is a run of word characters that begins with a word start, not a run
// between delimiters.  Digits and operators before a word are passed over
// (so "12abc" gives "abc"), a quoted text is passed over whole, "&&" ends the
// line, and after a logical constant, a macro, "m" or an alias the next
// character is examined rather than used up.  A delimiter set cannot say
// these things without changing the report, and the loop reads each byte
// once through the word class table for speed.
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
    if (kPassedLines.Find(word)) return;  // a heading or a DO call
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
    if (kLineEnds.Find(word)) return;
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

/// The report's rows put together in a buffer of 64 KB, written when full
/// and at the end; on the printer after each row, as a page break may
/// follow it.
class RowWriter {
 public:
  explicit RowWriter(RunContext& rc) : rc_(rc) {}
  ~RowWriter() { Flush(); }
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;

  void Text(std::string_view text) {
    if (used_ + text.size() > kSize) Flush();
    if (text.size() > kSize) {
      Emit(rc_, text);
      return;
    }
    std::memcpy(buf_ + used_, text.data(), text.size());
    used_ += text.size();
  }
  void Blanks(size_t n) {
    while (n > 0) {
      if (used_ == kSize) Flush();
      size_t k = std::min(n, kSize - used_);
      std::memset(buf_ + used_, ' ', k);
      used_ += k;
      n -= k;
    }
  }
  /// A line number as "%-4llu " would write it.
  void Number(uint64_t n) {
    if (used_ + 21 > kSize) Flush();
    char digits[20];
    size_t k = 0;
    do {
      digits[k++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0);
    char* to = buf_ + used_;
    size_t len = 0;
    while (k > 0) to[len++] = digits[--k];
    while (len < 4) to[len++] = ' ';
    to[len++] = ' ';
    used_ += len;
  }
  void EndRow() {
    if (rc_.ToPrinter) Flush();
    CountLine(rc_);
    XrefPageBreak(rc_);
  }
  void Flush() {
    if (used_ == 0) return;
    size_t n = used_;
    used_ = 0;
    Emit(rc_, std::string_view(buf_, n));
  }

 private:
  static constexpr size_t kSize = 65536;
  RunContext& rc_;
  char buf_[kSize];
  size_t used_ = 0;
};

void PrintWordTable(RunContext& rc, const WordTable& table) {
  auto out = std::make_unique<RowWriter>(rc);
  for (int s = 0; s < kWordTableSize; ++s) {
    if (table.Empty(s)) continue;
    out->Text("\n");
    // The word is written up to a NUL it holds, as a C string would be,
    // padded to twelve characters.
    std::string_view word = table.Word(s);
    word = word.substr(0, word.find('\0'));
    out->Text(word);
    out->Blanks((word.size() < 12 ? 12 - word.size() : 0) + 2);
    int counter = 0;
    table.ForEachLine(s, [&](uint64_t line) {
      if (counter == 12) {
        out->EndRow();
        out->Text("\n              ");
        counter = 0;
      }
      out->Number(line);
      ++counter;
    });
    out->EndRow();
  }
  out->Flush();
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
    while (p < line.size() && IsWhite(Byte(line[p]))) otherBlanks |= !kFirstTokenDelims.Has(line[p++]);
    if (line.size() >= 2 && At(line, p) != '*') {
      Tokens tokens(line, otherBlanks ? 0 : p);
      std::string_view t = tokens.Next(kFirstTokenDelims, kFirstTokenMost).value_or(std::string_view());
      if (!StartsWithIgnoringCase(t, "note")) {
        if (XrefTextStarts(t)) {
          inTextBlock = true;
        } else if (inTextBlock && XrefTextEnds(t)) {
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
