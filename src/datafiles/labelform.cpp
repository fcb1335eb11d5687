// The label form listing: the label's dimensions and spacing, and its lines.
#include <cstring>

#include "datafiles/datafiles.h"
#include "formats/records.h"
#include "report/page.h"

namespace vexo {

bool IsLabelForm(RunContext& rc) { return IsLabelFormFile(*rc.input); }

// Reads the whole record before printing the title, then prints the dimensions and the numbered
// lines in one pass, with no page breaks of its own.
void ListLabelForm(RunContext& rc) {
  const LabelFormRecord r = ReadLabelFormRecord(*rc.input);
  PrintFileTitle(rc, FileTitle::Label);
  Printf(rc, "Label width..........: %ld\n", r.width);
  Printf(rc, "Label height.........: %ld\n", r.height);
  Printf(rc, "Left margin..........: %ld\n", r.leftMargin);
  Printf(rc, "Lines between labels.: %ld\n", r.linesBetween);
  Printf(rc, "Spaces between labels: %ld\n", r.spacesBetween);
  Printf(rc, "Labels across page...: %ld\n", r.across);
  Emit(rc, "\n\n[Label lines]\n\n");
  int k = 0;
  // Numbers start at 1, and an empty entry still takes a number and a line.
  for (const std::string& line : r.lines) Printf(rc, "%2d.   %s\n", ++k, line.c_str());
  // The form feed goes out only when printing.
  if (rc.ToPrinter) Emit(rc, "\n\n\f");
}

}  // namespace vexo
