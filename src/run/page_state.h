// The page state of the report output: its size, the page number and the
// wrapping of long lines (the paged writer counts the lines it prints).
#pragma once
#include <cstdint>

namespace vexo {

struct PageState {
  int16_t PageWidth = 80;
  int16_t PageLength = 58;
  int16_t TextWidth = 64;
  int16_t WrapIndent = 7;
  int16_t PageNumber = 0;
  /// Set by the P option's N: plain line characters for the whole run.
  bool PlainLines = false;
};

}  // namespace vexo
