// Pieces shared by the screen map's reader, its drawing and its command
// table: the token scanner, the delimiter sets, numbers and grid cells.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "screen/screen.h"

namespace vexo::screen {

// Token delimiter sets.  A line end always ends a token as well.
inline constexpr std::string_view kGeneralDelims = "()=,\"' ";
inline constexpr std::string_view kKeywordDelims = "()=, ";
inline constexpr std::string_view kSayDelims = " (*";
inline constexpr std::string_view kReplicateDelims = "(),";

/// Cuts a line into tokens the way a standard tokenizer does: each call
/// passes over delimiters, takes the run of characters up to the next
/// delimiter, and goes on after that delimiter.  Each call may name its
/// own delimiter set.  The text ends at a NUL byte.
class TokenScanner {
 public:
  explicit TokenScanner(std::string_view text, size_t from = 0);
  /// The next token, or nothing at the end of the text.
  std::optional<std::string_view> Next(std::string_view delims);

 private:
  std::string_view text_;
  size_t pos_;
};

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
