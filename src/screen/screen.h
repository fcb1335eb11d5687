// Screen format files: the row-by-column map of @ SAY and @ GET positions.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "report/paged_writer.h"

namespace vexo {

struct RunContext;
class InputFile;

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kScreenCells = kScreenRows * kScreenCols;

/// The 25 x 80 text screen, its cells numbered in one run: the cell of row r
/// and column c is r * 80 + c, so text that passes column 79 goes on at
/// column 0 of the next row.  Cells hold code page 437 codes.
using ScreenGrid = std::array<unsigned char, kScreenCells>;

/// The screen map, the legend and the command table of the current file.
void MapScreenFormat(RunContext& rc, PagedWriter& w);

/// Fills `grid` with blanks and draws every @ command of `in` read before
/// the first READ (all of them when there is none).  With `own`, a cell of
/// it is 128 or more where the map's own box drawing is what shows in that
/// cell of `grid` (not a text or code of the file).
void ReadScreenCommands(InputFile& in, ScreenGrid& grid, ScreenGrid* own = nullptr);

enum class ScreenCommandKind { Say, Get, Box, Replicate };

/// One @ command of a screen format, as the map reads it.
struct ScreenCommand {
  ScreenCommandKind kind = ScreenCommandKind::Say;
  uint32_t line = 0;  // the line it starts on
  int64_t row = 0, col = 0;
  /// SAY: the quoted text, or the expression; GET: the variable; REPLICATE:
  /// the text (its quotes taken out).
  std::string text;
  bool literal = false;  // SAY of a quoted text
  bool chr = false;      // SAY CHR(n), REPLICATE(CHR(n), count)
  int64_t code = 0;      // n of CHR(n)
  int64_t count = 0;     // REPLICATE
  /// A box or line to (row2, col2); complete is false when the command
  /// lacks its second corner (or a REPLICATE its text): nothing is drawn.
  int64_t row2 = 0, col2 = 0;
  bool isDouble = false;
  bool complete = true;
};

/// Reads the @ commands of a screen format up to the first READ (or all of
/// them, with `throughRead`); `each` sees every one.  True when a READ
/// ended the reading.
bool ReadScreenFile(InputFile& in, bool throughRead, const std::function<void(const ScreenCommand&)>& each);

struct ScreenRecord {
  std::vector<ScreenCommand> commands;  // up to the first READ
  bool stopsAtRead = false;             // a READ ends the commands the map draws
};
ScreenRecord ReadScreenRecord(InputFile& in);

/// Draws one command on the grid as the map draws it.
void DrawScreenCommand(ScreenGrid& grid, const ScreenCommand& c);

/// A line (r1 equal to r2: cells c1 to c2 - 1) or a box with its corners,
/// in single or double box-drawing characters.  Cells outside the grid are
/// not drawn.
void DrawBox(ScreenGrid& grid, int64_t r1, int64_t c1, int64_t r2, int64_t c2, bool isDouble);

/// The plain printer character for a code above 127: '|', '-', '+' or '/'.
char PlainBoxChar(unsigned char code);

/// The table of every SAY and GET command of the whole file, with its
/// continuation lines; rewinds the current file and reads it to its end.
void ListScreenCommands(RunContext& rc, PagedWriter& w);

}  // namespace vexo
