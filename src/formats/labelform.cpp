// The label form: its dimensions, spacing and label lines.
#include <cstring>

#include "formats/readers.h"
#include "platform/files.h"

namespace vexo {

namespace {

constexpr uint64_t kLabelFormLength = 1034;
constexpr uint64_t kSettings = 61;
constexpr uint64_t kLines = 73;
constexpr size_t kLineWidth = 60;
/// The label lines the form has room for.
constexpr long kLineSlots = 16;

}  // namespace

bool IsLabelFormFile(InputFile& in) {
  in.Rewind();
  return in.GetByte() == 2 && in.Size() == kLabelFormLength;
}

LabelFormRecord ReadLabelFormRecord(InputFile& in) {
  LabelFormRecord r;
  if (in.Size() != kLabelFormLength) r.problems.push_back("the file is not 1034 bytes long");
  // Height, width, left margin, lines between, spaces between, labels across.
  long settings[6] = {};
  if (kSettings < in.Size()) {
    unsigned char b[12] = {};
    in.ReadAt(kSettings, b, sizeof b);  // bytes beyond the end count as 0
    for (size_t i = 0; i < 6; ++i) settings[i] = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  }
  r.height = settings[0];
  r.width = settings[1];
  r.leftMargin = settings[2];
  r.linesBetween = settings[3];
  r.spacesBetween = settings[4];
  r.across = settings[5];
  // A height beyond the form's lines gives only the lines it holds.
  for (long k = 1; k <= r.height && k <= kLineSlots; ++k) {
    char line[kLineWidth + 1] = {};
    in.ReadAt(kLines + kLineWidth * static_cast<uint64_t>(k - 1), line, kLineWidth);
    r.lines.emplace_back(line);
  }
  return r;
}

}  // namespace vexo
