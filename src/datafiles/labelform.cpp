// The label form listing: the label's dimensions and spacing, and its lines.
#include <cstring>

#include "datafiles/datafiles.h"
#include "formats/records.h"
#include "report/page.h"

namespace vexo {

bool IsLabelForm(RunContext& rc) { return IsLabelFormFile(*rc.file.input); }

void ListLabelForm(RunContext& rc, PagedWriter& w) {
  const LabelFormRecord r = ReadLabelFormRecord(*rc.file.input);
  PrintFileTitle(rc, w, FileTitle::Label);
  w.Printf("Label width..........: %ld\n", r.width);
  w.Printf("Label height.........: %ld\n", r.height);
  w.Printf("Left margin..........: %ld\n", r.leftMargin);
  w.Printf("Lines between labels.: %ld\n", r.linesBetween);
  w.Printf("Spaces between labels: %ld\n", r.spacesBetween);
  w.Printf("Labels across page...: %ld\n", r.across);
  w.Emit("\n\n[Label lines]\n\n");
  int k = 0;
  for (const std::string& line : r.lines) w.Printf("%2d.   %s\n", ++k, line.c_str());
  if (rc.settings.ToPrinter) w.Emit("\n\n\f");
}

}  // namespace vexo
