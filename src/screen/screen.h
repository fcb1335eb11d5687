// Screen format files: the row-by-column map of @ SAY and @ GET positions.
#pragma once
#include <array>
#include <cstdint>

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
void MapScreenFormat(RunContext& rc);

/// Fills `grid` with blanks and draws every @ command of `in` read before
/// the first READ (all of them when there is none).
void ReadScreenCommands(InputFile& in, ScreenGrid& grid);

/// A line (r1 equal to r2: cells c1 to c2 - 1) or a box with its corners,
/// in single or double box-drawing characters.  Cells outside the grid are
/// not drawn.
void DrawBox(ScreenGrid& grid, int64_t r1, int64_t c1, int64_t r2, int64_t c2, bool isDouble);

/// The plain printer character for a code above 127: '|', '-', '+' or '/'.
char PlainBoxChar(unsigned char code);

/// The table of every SAY and GET command of the whole file, with its
/// continuation lines; rewinds the current file and reads it to its end.
void ListScreenCommands(RunContext& rc);

}  // namespace vexo
