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

void FlushAll(RunContext& rc, PagedWriter& w) {
  w.Flush();
  rc.errors.Flush();
}

/// The page check of the command table.
void ScreenPageBreak(RunContext& rc, PagedWriter& w) { PageBreak(rc, w, PagedReport::Screen); }

/// Removes what follows the line's last printable character; true when
/// that character is a semicolon (the command goes on on the next line).
bool CutAfterLastPrintable(std::string& line) {
  size_t end = line.size();
  while (end > 0 && !IsPrintable(static_cast<unsigned char>(line[end - 1]))) --end;
  line.resize(end);
  return end > 0 && line[end - 1] == ';';
}

}  // namespace

void ListScreenCommands(RunContext& rc, PagedWriter& w) {
  PageState& page = w.page;
  page.TextWidth = static_cast<int16_t>(page.PageWidth - 19);
  page.WrapIndent = 15;
  // The list's heading counts as 3 lines more on the page.
  w.KeepRoom(3);
  ScreenPageBreak(rc, w);
  InputFile& in = *rc.file.input;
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
    WrapLine(rc, w.page, expression);
    w.Printf("%3lld %3lld  %s   ", static_cast<long long>(row), static_cast<long long>(col), type);
    w.Emit(rc.LineBuffer);
    // Each command keeps a line of room beyond the lines it writes.
    w.KeepRoom(1);

    while (continued && in.ReadLine(line, kLinePiece)) {
      continued = CutAfterLastPrintable(line);
      std::string rest = line.substr(SkipBlanks(line));
      WrapLine(rc, w.page, rest);
      w.Emit("               ");
      w.Emit(rc.LineBuffer);
    }
    ScreenPageBreak(rc, w);
  }
}

void MapScreenFormat(RunContext& rc, PagedWriter& w) {
  ScreenGrid grid;
  ScreenGrid own{};
  ReadScreenCommands(*rc.file.input, grid, w.utf8Users ? &own : nullptr);

  PrintFileTitle(rc, w, FileTitle::Screen);
  // The report shows the screen as it is, except in the printed layout:
  // P gets plain characters for the box-drawing codes, whether the pages go
  // to the printer or to an F= file.
  const bool onScreen = !PrintedForm(rc.settings, w);
  if (rc.settings.ToPrinter) {
    for (unsigned char& cell : grid) {
      if (cell > 127) cell = static_cast<unsigned char>(PlainBoxChar(cell));
    }
  } else {
    w.Emit("\n\n");
    FlushAll(rc, w);
    MoveTo(rc.console, kAtBelowBox);
  }

  w.Printf("%s\n", kRuler);
  for (int r = 0; r < kScreenRows; ++r) {
    std::string_view row(reinterpret_cast<const char*>(grid.data()) + static_cast<ptrdiff_t>(r) * kScreenCols,
                         kScreenCols);
    // On the screen a full row moves the cursor to the next line by itself;
    // the cursor is then set back onto the line after the row.
    std::string converted;
    if (w.utf8Users) {
      for (int c = 0; c < kScreenCols; ++c) {
        const size_t cell = static_cast<size_t>(r) * kScreenCols + static_cast<size_t>(c);
        std::string_view one(row.data() + c, 1);
        converted += own[cell] >= 128 ? w.OwnText(one) : w.UsersText(one);
      }
      row = converted;
    }
    if (onScreen) {
      w.WriteScreen(row);
    } else {
      w.EmitRaw(row);
    }
    w.Emit("\n");
    if (!rc.settings.ToPrinter) {
      w.Flush();
      MoveTo(rc.console, kAtBoxBottomRow);
    }
  }
  w.Printf("%s\n", kRuler);
  w.Emit("Rows 0 to 24, Columns 0 to 79, > indicates SAY, < indicates GET\n\n");
  w.Emit("Row Col  Type  Expression\n\n");
  // The page counts its title, not the map and its headings, before the
  // list.
  w.SetLines(7);
  ListScreenCommands(rc, w);

  if (rc.settings.ToPrinter) {
    w.Emit("\f");
  } else {
    w.Emit("\n");
    FlushAll(rc, w);
    MoveTo(rc.console, kAtBelowBox);
  }
}

}  // namespace vexo
