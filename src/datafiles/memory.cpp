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

void PrintCharacterValue(RunContext& rc, PagedWriter& w, const MemoryVariable& v) {
  std::string text = v.screen ? std::string("[** Possible screen file **]") : v.text;
  if (v.truncated) text += "[** memvar truncated **]";
  if (int blanks = AllBlank(text); blanks > 0) {
    w.Printf("SPACE(%d)", blanks);
    return;
  }
  WrapLine(rc, w.page, text);
  std::string& wrapped = rc.LineBuffer;
  size_t lastEnd = wrapped.rfind('\n');
  if (lastEnd != std::string::npos) wrapped.replace(lastEnd, 1, "\"\n");
  w.Printf("\"%s", wrapped.c_str());
}

void PrintDateValue(PagedWriter& w, double day) {
  std::string date = FormatDayNumber(day);
  std::string built;
  if (!date.empty()) built = Format("%s %s ", WeekdayName(day).c_str(), date.c_str());
  if (built.size() <= 5 || built.size() >= 50) {
    w.Emit("NULL DATE");
  } else {
    w.Emit(built);
  }
}

/// The value column of a variable's line; false for a type of no known
/// length, whose line ends the listing.
bool PrintMemoryValue(RunContext& rc, PagedWriter& w, const MemoryVariable& v) {
  switch (v.type) {
    case 'A':
      w.Printf("Aray dimension %s", TrimmedMemoryName(v.name).c_str());
      if (v.columns != 0) {
        w.Printf("(%d,%d)", v.rows, v.columns);
      } else {
        w.Printf("(%d)", v.rows);
      }
      return true;
    case 'C': PrintCharacterValue(rc, w, v); return true;
    case 'N': {
      std::string number = Format("%.*f", v.decimals, v.number);
      w.Emit(number.size() >= 50 ? std::string("NULL") : number);
      return true;
    }
    case 'D': PrintDateValue(w, v.number); return true;
    case 'L': w.Emit(v.logical ? ".T." : ".F."); return true;
    default: w.Emit("[** unknown type, end of listing **]\n"); return false;
  }
}

/// One variable's line: its name (or an element's subscripts), type, class
/// and value.
void PrintMemoryVariable(RunContext& rc, PagedWriter& w, const MemoryVariable& v) {
  PageBreak(rc, w, PagedReport::Memory);
  std::string name = v.name;
  if (v.row > 0) name = v.column > 0 ? Format("  (%d,%d)", v.row, v.column) : Format("  (%d)", v.row);
  w.Printf("%-12s ", name.c_str());
  const std::string typeText = IsMemoryType(v.type) ? std::string(1, static_cast<char>(v.type)) : "?";
  w.Printf("%s   %s  ", typeText.c_str(), v.isPublic ? "PUB" : "PRV");
  if (PrintMemoryValue(rc, w, v)) w.Emit("\n");
}

}  // namespace

void ListMemoryFile(RunContext& rc, PagedWriter& w) {
  PageState& page = w.page;
  bool titled = false;
  MemoryFileKind kind = ReadMemoryFile(*rc.file.input, [&](const MemoryVariable& v) {
    if (!titled) {
      page.TextWidth = 55;
      page.WrapIndent = 23;
      PrintFileTitle(rc, w, FileTitle::Memory);
      titled = true;
    }
    PrintMemoryVariable(rc, w, v);
  });
  if (kind == MemoryFileKind::NotMemory) {
    w.Printf("%s - Not a mem-file\n", rc.file.CurrentName.c_str());
    return;
  }
  if (kind == MemoryFileKind::Doubtful) {
    w.Printf("%s - .mem file?%s\n", rc.file.CurrentName.c_str(), "");
    return;
  }
  if (rc.settings.ToPrinter) w.Emit("\f\n");
}

}  // namespace vexo
