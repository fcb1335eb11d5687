// The memory file listing: the variables a program saved, with their type,
// class and value.
#include "formats/memory.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "datafiles/datafiles.h"
#include "platform/format.h"
#include "report/page.h"
#include "source/lines.h"

namespace vexo {
namespace {

void PrintCharacterValue(RunContext& rc, const MemoryVariable& v) {
  std::string text = v.screen ? std::string("[** Possible screen file **]") : v.text;
  // The marker is added before the blank test, so a truncated value of blanks is printed as text
  // and not as SPACE(n).
  if (v.truncated) text += "[** memvar truncated **]";
  if (int blanks = AllBlank(text); blanks > 0) {
    Printf(rc, "SPACE(%d)", blanks);
    return;
  }
  // WrapLine leaves its result in rc.LineBuffer, which is edited in place here, so the buffer's
  // earlier content is lost.
  WrapLine(rc, text);
  std::string& wrapped = rc.LineBuffer;
  size_t lastEnd = wrapped.rfind('\n');
  // The closing quote goes in front of the last newline, so that it ends the text's last line and
  // does not start a new one.
  if (lastEnd != std::string::npos) wrapped.replace(lastEnd, 1, "\"\n");
  Printf(rc, "\"%s", wrapped.c_str());
}

void PrintDateValue(RunContext& rc, double day) {
  std::string date = FormatDayNumber(day);
  std::string built;
  if (!date.empty()) built = Format("%s %s ", WeekdayName(day).c_str(), date.c_str());
  // An empty date leaves the text empty, and so falls under the lower limit here.
  if (built.size() <= 5 || built.size() >= 50) {
    Emit(rc, "NULL DATE");
  } else {
    Emit(rc, built);
  }
}

/// The value column of a variable's line; false for a type of no known
/// length, whose line ends the listing.
bool PrintMemoryValue(RunContext& rc, const MemoryVariable& v) {
  switch (v.type) {
    case 'A':
      Printf(rc, "Aray dimension %s", TrimmedMemoryName(v.name).c_str());
      // A column count of 0 marks an array of one dimension: 5 rows print as (5), 5 rows by 3
      // columns as (5,3).
      if (v.columns != 0) {
        Printf(rc, "(%d,%d)", v.rows, v.columns);
      } else {
        Printf(rc, "(%d)", v.rows);
      }
      return true;
    case 'C': PrintCharacterValue(rc, v); return true;
    case 'N': {
      std::string number = Format("%.*f", v.decimals, v.number);
      // The limit covers sign, point and decimals: 1e60 has 61 digits and prints as NULL.
      Emit(rc, number.size() >= 50 ? std::string("NULL") : number);
      return true;
    }
    case 'D': PrintDateValue(rc, v.number); return true;
    case 'L': Emit(rc, v.logical ? ".T." : ".F."); return true;
    default: Emit(rc, "[** unknown type, end of listing **]\n"); return false;
  }
}

/// One variable's line: its name (or an element's subscripts), type, class
/// and value.
void PrintMemoryVariable(RunContext& rc, const MemoryVariable& v) {
  // The line is counted and the page broken before anything is printed, so a variable's line is
  // not split from its name.
  ++rc.page.LineCount;
  PageBreak(rc, PagedReport::Memory);
  std::string name = v.name;
  // An array element has a row above 0 and shows its subscripts in place of the name, indented by
  // two spaces.
  if (v.row > 0) name = v.column > 0 ? Format("  (%d,%d)", v.row, v.column) : Format("  (%d)", v.row);
  Printf(rc, "%-12s ", name.c_str());
  const std::string typeText = IsMemoryType(v.type) ? std::string(1, static_cast<char>(v.type)) : "?";
  Printf(rc, "%s   %s  ", typeText.c_str(), v.isPublic ? "PUB" : "PRV");
  // The text for an unknown type brings its own newline, so none is added when false comes back.
  if (PrintMemoryValue(rc, v)) Emit(rc, "\n");
}

}  // namespace

void ListMemoryFile(RunContext& rc) {
  PageState& page = rc.page;
  bool titled = false;
  // The reader hands over each variable as a callback, and its result is known only afterwards.
  // The title therefore waits for the first variable, and a file that yields none gets no title.
  MemoryFileKind kind = ReadMemoryFile(*rc.input, [&](const MemoryVariable& v) {
    if (!titled) {
      page.TextWidth = 55;
      // The value starts after 22 characters (name 12, blank 1, type 1, blanks 3, class 3, blanks
      // 2), and the opening quote makes 23.
      page.WrapIndent = 23;
      PrintFileTitle(rc, FileTitle::Memory);
      titled = true;
    }
    PrintMemoryVariable(rc, v);
  });
  if (kind == MemoryFileKind::NotMemory) {
    Printf(rc, "%s - Not a mem-file\n", rc.CurrentName.c_str());
    return;
  }
  if (kind == MemoryFileKind::Doubtful) {
    Printf(rc, "%s - .mem file?%s\n", rc.CurrentName.c_str(), "");
    return;
  }
  if (rc.ToPrinter) Emit(rc, "\f\n");
}

}  // namespace vexo
