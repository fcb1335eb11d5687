// The screen format report: the map between two column rulers, the legend
// and the table of SAY and GET commands.
#include "screen/screen.h"

#include <string>

#include "report/page.h"
#include "run/run_context.h"
#include "run/status.h"
#include "screen/screen_internal.h"
#include "source/lines.h"

namespace vexo {

namespace {

using namespace screen;

constexpr const char* kRuler = "|....+....1....+....2....+....3....+....4....+....5....+....6....+....7....+...|";
static_assert(std::char_traits<char>::length(
                  "|....+....1....+....2....+....3....+....4....+....5....+....6....+....7....+...|") == kScreenCols);

void FlushAll(RunContext& rc) {
  rc.out->Flush();
  rc.errors.Flush();
}

/// The page check of the command table.
void ScreenPageBreak(RunContext& rc) { PageBreak(rc, PagedReport::Screen); }

/// Removes what follows the line's last printable character; true when
/// that character is a semicolon (the command goes on on the next line).
bool CutAfterLastPrintable(std::string& line) {
  size_t end = line.size();
  while (end > 0 && !IsPrintable(static_cast<unsigned char>(line[end - 1]))) --end;
  line.resize(end);
  return end > 0 && line[end - 1] == ';';
}

}  // namespace

void ListScreenCommands(RunContext& rc) {
  PageState& page = rc.page;
  page.TextWidth = static_cast<int16_t>(page.PageWidth - 19);
  page.WrapIndent = 15;
  page.LineCount = static_cast<int16_t>(page.LineCount + 3);
  ScreenPageBreak(rc);
  InputFile& in = *rc.input;
  in.Rewind();

  std::string line;
  while (in.ReadLine(line, kLinePiece)) {
    size_t at = SkipBlanks(line);
    if (at >= line.size() || line[at] != '@') continue;
    bool continued = CutAfterLastPrintable(line);
    Tokens tokens(line, at);
    tokens.Next(kGeneralDelims);  // the @
    int64_t row = ReadNumber(tokens.Next(kGeneralDelims));
    int64_t col = ReadNumber(tokens.Next(kGeneralDelims));
    std::optional<std::string_view> word = tokens.Next(kGeneralDelims);
    if (!word) continue;
    const char* type = EqualIgnoringCase(*word, "SAY") ? "SAY" : EqualIgnoringCase(*word, "GET") ? "GET" : nullptr;
    if (!type) continue;

    // The expression: the rest of the line after the word, up to a line end.
    size_t from = SkipBlanks(line, static_cast<size_t>(word->data() - line.data()) + word->size());
    size_t to = line.find_first_of("\r\n", from);
    std::string expression = line.substr(from, to == std::string::npos ? std::string::npos : to - from);
    WrapLine(rc, expression);
    Printf(rc, "%3lld %3lld  %s   ", static_cast<long long>(row), static_cast<long long>(col), type);
    Emit(rc, rc.LineBuffer);
    ++page.LineCount;

    while (continued && in.ReadLine(line, kLinePiece)) {
      continued = CutAfterLastPrintable(line);
      std::string rest = line.substr(SkipBlanks(line));
      WrapLine(rc, rest);
      Emit(rc, "               ");
      Emit(rc, rc.LineBuffer);
    }
    ScreenPageBreak(rc);
  }
}

void MapScreenFormat(RunContext& rc) {
  rc.page.LineCount = 0;
  ScreenGrid grid;
  ScreenGrid own{};
  ReadScreenCommands(*rc.input, grid, rc.utf8Users ? &own : nullptr);

  PrintFileTitle(rc, FileTitle::Screen);
  // The report shows the screen as it is, except in the printed layout:
  // P gets plain characters for the box-drawing codes, whether the pages go
  // to the printer or to an F= file.
  const bool onScreen = !PrintedForm(rc);
  if (rc.ToPrinter) {
    for (unsigned char& cell : grid) {
      if (cell > 127) cell = static_cast<unsigned char>(PlainBoxChar(cell));
    }
  } else {
    Emit(rc, "\n\n");
    FlushAll(rc);
    MoveTo(rc.console, kAtBelowBox);
  }

  Printf(rc, "%s\n", kRuler);
  for (int r = 0; r < kScreenRows; ++r) {
    std::string_view row(reinterpret_cast<const char*>(grid.data()) + static_cast<ptrdiff_t>(r) * kScreenCols,
                         kScreenCols);
    // On the screen a full row moves the cursor to the next line by itself;
    // the cursor is then set back onto the line after the row.
    std::string converted;
    if (rc.utf8Users) {
      for (int c = 0; c < kScreenCols; ++c) {
        const size_t cell = static_cast<size_t>(r) * kScreenCols + static_cast<size_t>(c);
        std::string_view one(row.data() + c, 1);
        converted += own[cell] >= 128 ? OwnText(rc, one) : UsersText(rc, one);
      }
      row = converted;
    }
    if (onScreen) {
      rc.out->WriteScreen(row);
    } else {
      EmitRaw(rc, row);
    }
    Emit(rc, "\n");
    if (!rc.ToPrinter) {
      rc.out->Flush();
      MoveTo(rc.console, kAtBoxBottomRow);
    }
  }
  Printf(rc, "%s\n", kRuler);
  Emit(rc, "Rows 0 to 24, Columns 0 to 79, > indicates SAY, < indicates GET\n\n");
  Emit(rc, "Row Col  Type  Expression\n\n");

  ListScreenCommands(rc);

  if (rc.ToPrinter) {
    Emit(rc, "\f");
  } else {
    Emit(rc, "\n");
    FlushAll(rc);
    MoveTo(rc.console, kAtBelowBox);
  }
}

}  // namespace vexo
