// Pieces shared by the screen map's reader, its drawing and its command
// table: the delimiter sets of its words, numbers and grid cells.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "screen/screen.h"
#include "source/tokens.h"

namespace vexo::screen {

// The delimiter sets of the @ commands' words (a line end ends a word too).
inline constexpr DelimiterSet kGeneralDelims{"()=,\"' "};
inline constexpr DelimiterSet kKeywordDelims{"()=, "};
inline constexpr DelimiterSet kSayDelims{" (*"};
inline constexpr DelimiterSet kReplicateDelims{"(),"};

/// A token read as a decimal number: leading white space, an optional sign,
/// leading digits; 0 when it does not begin with a number or is missing.
/// Magnitudes are held at 10^15 so that positions never overflow.
int64_t ReadNumber(std::optional<std::string_view> token);

/// Printable characters: codes 32 to 126.
inline bool IsPrintable(unsigned char c) { return c >= 32 && c <= 126; }

/// Writes one code into the cell `cell` when the cell lies on the grid.
void PutCell(ScreenGrid& grid, int64_t cell, unsigned char code);
/// Writes `text` `count` times into consecutive cells from `cell` on; the
/// cells that fall outside the grid are not drawn.
void PutRun(ScreenGrid& grid, int64_t cell, std::string_view text, int64_t count);
/// The cell number of a position.
inline int64_t CellOf(int64_t row, int64_t col) { return row * kScreenCols + col; }

}  // namespace vexo::screen
