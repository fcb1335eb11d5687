// The label form listing: the label's dimensions and spacing, and its lines.
#include <cstring>

#include "datafiles/datafiles.h"

namespace vexo {

namespace {

constexpr uint64_t kLabelFormLength = 1034;
constexpr uint64_t kSettings = 61;
constexpr uint64_t kLines = 73;
constexpr size_t kLineWidth = 60;
/// The label lines the form has room for.
constexpr long kLineSlots = 16;

}  // namespace

bool IsLabelForm(RunContext& rc) {
  rc.input->Rewind();
  return rc.input->GetByte() == 2 && rc.input->Size() == kLabelFormLength;
}

void ListLabelForm(RunContext& rc) {
  // Height, width, left margin, lines between, spaces between, labels across.
  long settings[6] = {};
  if (kSettings < rc.input->Size() && rc.input->Seek(kSettings)) {
    for (long& value : settings) value = static_cast<int16_t>(ReadFileWord(rc));
  }
  const long height = settings[0];
  PrintLabelTitle(rc);
  Printf(rc, "Label width..........: %ld\n", settings[1]);
  Printf(rc, "Label height.........: %ld\n", height);
  Printf(rc, "Left margin..........: %ld\n", settings[2]);
  Printf(rc, "Lines between labels.: %ld\n", settings[3]);
  Printf(rc, "Spaces between labels: %ld\n", settings[4]);
  Printf(rc, "Labels across page...: %ld\n", settings[5]);
  Emit(rc, "\n\n[Label lines]\n\n");
  // A height beyond the form's lines lists only the lines it holds.
  for (long k = 1; k <= height && k <= kLineSlots; ++k) {
    char line[kLineWidth + 1] = {};
    rc.input->ReadAt(kLines + kLineWidth * static_cast<uint64_t>(k - 1), line, kLineWidth);
    Printf(rc, "%2d.   %s\n", static_cast<int>(k), line);
  }
  if (rc.ToPrinter) Emit(rc, "\n\n\f");
}

}  // namespace vexo
