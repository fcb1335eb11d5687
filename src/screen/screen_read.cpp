// Reading a screen format file into the screen grid: continued quoted texts,
// the READ stop and the @ commands.
#include <string>

#include "platform/files.h"
#include "screen/screen.h"
#include "screen/screen_internal.h"
#include "source/lines.h"

namespace vexo {

namespace screen {

int64_t ReadNumber(std::optional<std::string_view> token) {
  return token ? LeadingNumber(*token, 1'000'000'000'000'000) : 0;
}

}  // namespace screen

namespace {

using namespace screen;

// The characters that tell how a line ending in a semicolon ends: the nearest
// one before the semicolon decides whether a quoted text is left open.
constexpr std::string_view kJoinSet = "1234567890.,?:*/!@#$&'\"-=[()\n\t";

// A continued text keeps this many characters at most; the rest of it would
// lie beyond the grid.
constexpr size_t kJoinedLineLimit = 8192;

/// The position of the quote at which the line ends inside a quoted text
/// that the next line continues; npos when the line is complete.
size_t OpenQuoteAtEnd(std::string_view line) {
  size_t end = line.size();
  while (end > 0 && !IsPrintable(static_cast<unsigned char>(line[end - 1]))) --end;
  if (end == 0 || line[end - 1] != ';') return std::string_view::npos;
  for (size_t i = end - 1; i-- > 0;) {
    if (kJoinSet.find(line[i]) == std::string_view::npos) continue;
    return (line[i] == '"' || line[i] == '\'') ? i : std::string_view::npos;
  }
  return std::string_view::npos;
}

/// Joins the lines that continue a quoted text onto `line`: the line is cut
/// at its open quote and the text after the first quote of the next line is
/// appended, as long as the joined line still ends inside a quoted text.
void JoinContinuedText(InputFile& in, std::string& line, uint32_t& number) {
  std::string next;
  for (size_t quote; (quote = OpenQuoteAtEnd(line)) != std::string::npos;) {
    line.resize(quote);
    if (!in.ReadLine(next, kLinePiece)) return;
    ++number;
    size_t open = next.find_first_of("\"'");
    if (open == std::string::npos) continue;
    size_t room = kJoinedLineLimit > line.size() ? kJoinedLineLimit - line.size() : 0;
    line.append(next, open + 1, room);
  }
}

/// The text of a SAY argument that begins with a quote: what follows the
/// quote up to the same quote or the line end.
std::string_view QuotedText(std::string_view line, size_t quotePos) {
  char quote = line[quotePos];
  size_t end = quotePos + 1;
  while (end < line.size() && line[end] != quote && line[end] != '\r' && line[end] != '\n' && line[end] != '\0') {
    ++end;
  }
  return line.substr(quotePos + 1, end - quotePos - 1);
}

/// A character code from the file; codes outside 1 to 255 draw nothing.
void PutCode(ScreenGrid& grid, int64_t cell, int64_t code, int64_t count) {
  if (code < 1 || code > 255) return;
  char c = static_cast<char>(static_cast<unsigned char>(code));
  PutRun(grid, cell, std::string_view(&c, 1), count);
}

/// Reads one @ line; `at` is the position of its '@'.  False for a line
/// that is no command the map draws.
bool ParseCommand(std::string_view line, size_t at, ScreenCommand& c) {
  Tokens tokens(line, at);
  tokens.Next(kGeneralDelims);  // the @
  c.row = ReadNumber(tokens.Next(kGeneralDelims));
  c.col = ReadNumber(tokens.Next(kGeneralDelims));
  std::optional<std::string_view> word = tokens.Next(kKeywordDelims);
  if (!word) return false;

  if (EqualIgnoringCase(*word, "SAY")) {
    c.kind = ScreenCommandKind::Say;
    std::optional<std::string_view> arg = tokens.Next(kSayDelims);
    if (arg && (arg->front() == '"' || arg->front() == '\'')) {
      c.literal = true;
      c.text = QuotedText(line, static_cast<size_t>(arg->data() - line.data()));
    } else if (arg && EqualIgnoringCase(*arg, "CHR")) {
      c.chr = true;
      c.code = ReadNumber(tokens.Next(kGeneralDelims));
    } else if (arg) {
      c.text = *arg;
    }
  } else if (EqualIgnoringCase(*word, "TO")) {
    c.kind = ScreenCommandKind::Box;
    std::optional<std::string_view> row2 = tokens.Next(kGeneralDelims);
    std::optional<std::string_view> col2 = tokens.Next(kGeneralDelims);
    if (!row2 || !col2) {
      c.complete = false;  // no second corner: nothing to draw
      return true;
    }
    std::optional<std::string_view> kind = tokens.Next(kGeneralDelims);
    c.isDouble = kind && EqualIgnoringCase(kind->substr(0, 4), "DOUB");
    c.row2 = ReadNumber(row2);
    c.col2 = ReadNumber(col2);
  } else if (EqualIgnoringCase(*word, "GET")) {
    c.kind = ScreenCommandKind::Get;
    std::optional<std::string_view> variable = tokens.Next(kGeneralDelims);
    if (variable) c.text = *variable;
  } else if (EqualIgnoringCase(word->substr(0, 4), "REPL")) {
    c.kind = ScreenCommandKind::Replicate;
    std::optional<std::string_view> arg = tokens.Next(kReplicateDelims);
    if (!arg) {
      c.complete = false;
      return true;
    }
    if (EqualIgnoringCase(*arg, "CHR")) {
      c.chr = true;
      c.code = ReadNumber(tokens.Next(kKeywordDelims));
      c.count = ReadNumber(tokens.Next(kKeywordDelims));
    } else {
      // The first character is the text's quote; the text is kept whole.
      c.text = *arg;
      RemoveChar(c.text, arg->front());
      c.count = ReadNumber(tokens.Next(kGeneralDelims));
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

void DrawScreenCommand(ScreenGrid& grid, const ScreenCommand& c) {
  if (!c.complete) return;
  int64_t cell = CellOf(c.row, c.col);
  switch (c.kind) {
    case ScreenCommandKind::Say:
      if (c.literal) {
        PutRun(grid, cell, c.text, 1);
      } else if (c.chr) {
        PutCode(grid, cell, c.code, 1);
      } else {
        PutCell(grid, cell, '>');
      }
      break;
    case ScreenCommandKind::Box: DrawBox(grid, c.row, c.col, c.row2, c.col2, c.isDouble); break;
    case ScreenCommandKind::Get: PutCell(grid, cell, '<'); break;
    case ScreenCommandKind::Replicate:
      if (c.chr) {
        PutCode(grid, cell, c.code, c.count);
      } else {
        PutRun(grid, cell, c.text, c.count);
      }
      break;
  }
}

bool ReadScreenFile(InputFile& in, bool throughRead, const std::function<void(const ScreenCommand&)>& each) {
  std::string line;
  uint32_t number = 0;
  while (in.ReadLine(line, kLinePiece)) {
    ++number;
    uint32_t first = number;
    JoinContinuedText(in, line, number);
    size_t start = SkipBlanks(line);
    if (start < line.size() && line[start] == '@') {
      ScreenCommand c;
      c.line = first;
      if (ParseCommand(line, start, c)) each(c);
      continue;
    }
    Tokens tokens(line, start);
    std::optional<std::string_view> word = tokens.Next(kGeneralDelims);
    if (!throughRead && word && EqualIgnoringCase(*word, "READ")) return true;
  }
  return false;
}

void ReadScreenCommands(InputFile& in, ScreenGrid& grid, ScreenGrid* own) {
  grid.fill(' ');
  if (own) own->fill(0);
  ReadScreenFile(in, false, [&grid, own](const ScreenCommand& c) {
    DrawScreenCommand(grid, c);
    if (!own) return;
    // The same cells on the second grid: boxes in their codes, the file's
    // texts and codes as 1.
    ScreenCommand mark = c;
    if (mark.kind != ScreenCommandKind::Box) {
      mark.text.assign(mark.text.size(), '\1');
      if (mark.code >= 1 && mark.code <= 255) mark.code = 1;
    }
    DrawScreenCommand(*own, mark);
  });
}

ScreenRecord ReadScreenRecord(InputFile& in) {
  ScreenRecord r;
  r.stopsAtRead = ReadScreenFile(in, false, [&r](const ScreenCommand& c) { r.commands.push_back(c); });
  return r;
}

}  // namespace vexo
