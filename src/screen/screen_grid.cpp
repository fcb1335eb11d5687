// Drawing into the screen grid: single cells, repeated texts, lines and
// boxes, and the plain characters for the printer.
#include <algorithm>

#include "screen/screen.h"
#include "screen/screen_internal.h"

namespace vexo {

namespace screen {

void PutCell(ScreenGrid& grid, int64_t cell, unsigned char code) {
  if (cell >= 0 && cell < kScreenCells) grid[static_cast<size_t>(cell)] = code;
}

void PutRun(ScreenGrid& grid, int64_t cell, std::string_view text, int64_t count) {
  if (text.empty() || count <= 0 || cell >= kScreenCells) return;
  const int64_t len = static_cast<int64_t>(text.size());
  // Only the part of the run that lands on the grid is walked: offsets k with
  // 0 <= cell + k < kScreenCells.  The count is held to what can reach the grid.
  const int64_t room = kScreenCells - cell;  // positive here
  count = std::min(count, room / len + 1);
  const int64_t total = count * len;
  const int64_t first = std::max<int64_t>(0, -cell);
  const int64_t last = std::min(total, room);
  for (int64_t k = first; k < last; ++k) {
    grid[static_cast<size_t>(cell + k)] = static_cast<unsigned char>(text[static_cast<size_t>(k % len)]);
  }
}

}  // namespace screen

namespace {

using screen::CellOf;

struct BoxCodes {
  unsigned char horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight;
};
constexpr BoxCodes kSingle{196, 179, 218, 191, 192, 217};
constexpr BoxCodes kDouble{205, 186, 201, 187, 200, 188};

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

/// Cells (row, c1) to (row, c2 - 1).
void Horizontal(ScreenGrid& grid, int64_t row, int64_t c1, int64_t c2, unsigned char code) {
  int64_t from = std::max<int64_t>(CellOf(row, c1), 0);
  int64_t to = std::min<int64_t>(CellOf(row, c2), kScreenCells);  // exclusive
  for (int64_t cell = from; cell < to; ++cell) grid[static_cast<size_t>(cell)] = code;
}

/// Cells (r1, col) to (r2 - 1, col).
void Vertical(ScreenGrid& grid, int64_t r1, int64_t r2, int64_t col, unsigned char code) {
  // Rows whose cell row * 80 + col lies on the grid.
  int64_t lowest = -FloorDiv(col, kScreenCols);  // smallest row with a cell >= 0
  int64_t highest = FloorDiv(kScreenCells - 1 - col, kScreenCols);
  int64_t from = std::max(r1, lowest);
  int64_t to = std::min(r2 - 1, highest);
  for (int64_t row = from; row <= to; ++row) screen::PutCell(grid, CellOf(row, col), code);
}

}  // namespace

void DrawBox(ScreenGrid& grid, int64_t r1, int64_t c1, int64_t r2, int64_t c2, bool isDouble) {
  const BoxCodes& k = isDouble ? kDouble : kSingle;
  if (r1 == r2) {
    Horizontal(grid, r1, c1, c2, k.horizontal);
    return;
  }
  Horizontal(grid, r1, c1, c2, k.horizontal);
  Horizontal(grid, r2, c1, c2, k.horizontal);
  Vertical(grid, r1, r2, c1, k.vertical);
  Vertical(grid, r1, r2, c2, k.vertical);
  screen::PutCell(grid, CellOf(r1, c1), k.topLeft);
  screen::PutCell(grid, CellOf(r1, c2), k.topRight);
  screen::PutCell(grid, CellOf(r2, c1), k.bottomLeft);
  screen::PutCell(grid, CellOf(r2, c2), k.bottomRight);
}

char PlainBoxChar(unsigned char code) {
  switch (code) {
    case 179:
    case 186: return '|';
    case 196:
    case 205: return '-';
    default: break;
  }
  if (code >= 180 && code <= 218) return '+';
  return '/';
}

}  // namespace vexo
