// The dBASE report form: its titles, groups, options and columns.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "formats/readers.h"
#include "platform/files.h"

namespace vexo {

namespace {

constexpr uint64_t kFormLength = 1990;
constexpr int kExpressionCount = 55;
// The tables adjoin: 55 lengths of 2 bytes from 4 end at 114, and 55 offsets from there end at
// 224, where the texts begin.
constexpr uint64_t kLengthTable = 4;
constexpr uint64_t kOffsetTable = 114;
constexpr uint64_t kExpressionArea = 224;
// 24 records of 12 bytes from 1676 end at 1964, where the parameters begin.
constexpr uint64_t kColumnRecords = 1676;
constexpr uint64_t kColumnSize = 12;
/// The column records the form has room for.
constexpr long kColumnSlots = 24;
constexpr uint64_t kParameters = 1964;
constexpr size_t kTextBuffer = 300;

/// The 16-bit word at `offset`, low byte first; 0 beyond the end of the file.
uint16_t WordAt(InputFile& in, uint64_t offset) {
  unsigned char b[2] = {0, 0};
  if (offset >= in.Size()) return 0;
  in.ReadAt(offset, b, 2);
  // The low byte comes first: C6 07 gives 0x07C6, which is 1990.
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

// The bytes FF FF become -1, the number that stands for no expression.
int16_t SignedWordAt(InputFile& in, uint64_t offset) { return static_cast<int16_t>(WordAt(in, offset)); }

/// The byte at `offset`; 0 beyond the end of the file.
unsigned char ByteAt(InputFile& in, uint64_t offset) {
  // Starts at 0 so that a read that delivers nothing leaves a defined value.
  unsigned char b = 0;
  in.ReadAt(offset, &b, 1);
  return b;
}

// Keeps "none" apart from "empty": -1 gives no value, while another number outside 0 to 54 gives
// an empty text.
std::optional<std::string> OptionalExpression(InputFile& in, int16_t number) {
  if (number == -1) return std::nullopt;
  return FormExpressionText(in, number);
}

}  // namespace

std::string FormExpressionText(InputFile& in, int number) {
  if (number < 0 || number >= kExpressionCount) return {};
  const uint64_t n = static_cast<uint64_t>(number);
  // Expression 3 has its length at 4 + 6 = 10 and its offset at 114 + 6 = 120.
  const int16_t length = SignedWordAt(in, kLengthTable + 2 * n);
  const uint16_t offset = WordAt(in, kOffsetTable + 2 * n);
  if (length <= 0) return {};
  char buf[kTextBuffer] = {};
  // The stored length can be up to 32767, so the buffer's size caps the read. The offset counts
  // from the start of the expression area.
  in.ReadAt(kExpressionArea + offset, buf, std::min<size_t>(static_cast<size_t>(length), kTextBuffer));
  // A text of 300 bytes fills the buffer without a closing NUL, hence the bounded length search.
  return std::string(buf, strnlen(buf, kTextBuffer));
}

bool IsReportFormFile(InputFile& in) {
  // GetByte reads at the current position, so the file must be rewound first; the call leaves the
  // position changed.
  in.Rewind();
  return in.GetByte() == 2 && in.Size() == kFormLength;
}

ReportFormRecord ReadReportFormRecord(InputFile& in) {
  ReportFormRecord r;
  // A wrong length is noted and reading goes on; words past the end come back as 0.
  if (in.Size() != kFormLength) r.problems.push_back("the file is not 1990 bytes long");
  r.title = OptionalExpression(in, SignedWordAt(in, kParameters));
  r.group = OptionalExpression(in, SignedWordAt(in, kParameters + 2));
  // The file stores the subgroup before the group header, unlike the order of the record's
  // members.
  r.subgroup = OptionalExpression(in, SignedWordAt(in, kParameters + 4));
  r.groupHeader = OptionalExpression(in, SignedWordAt(in, kParameters + 6));
  r.subHeader = OptionalExpression(in, SignedWordAt(in, kParameters + 8));
  r.doubleSpace = ByteAt(in, kParameters + 20) == 'Y';
  r.summaryOnly = ByteAt(in, kParameters + 21) == 'Y';
  r.groupPage = ByteAt(in, kParameters + 22) == 'Y';
  // Only the three option bits have a meaning.
  const unsigned options = ByteAt(in, kParameters + 23) & 7u;
  // This bit works the other way round: 0 means eject before. An option byte of 6 sets all three
  // members, and 0 sets ejectBefore alone.
  r.ejectBefore = (options & 1u) == 0;
  r.ejectAfter = (options & 2u) != 0;
  r.plainPage = (options & 4u) != 0;
  r.pageWidth = SignedWordAt(in, kParameters + 10);
  r.pageLength = SignedWordAt(in, kParameters + 12);
  r.leftMargin = SignedWordAt(in, kParameters + 14);
  r.rightMargin = SignedWordAt(in, kParameters + 16);
  r.columnCount = SignedWordAt(in, kParameters + 18);
  // A count beyond the form's column records gives only the records it has.
  const long listed = std::min(r.columnCount, kColumnSlots);
  if (r.columnCount > kColumnSlots) {
    r.problems.push_back("the form announces " + std::to_string(r.columnCount) + " columns and holds 24");
  }
  // A count of 0 or below reads no column. Column 2 starts at 1676 + 24 = 1700.
  for (long i = 0; i < listed; ++i) {
    const uint64_t record = kColumnRecords + kColumnSize * static_cast<uint64_t>(i);
    FormColumn c;
    c.width = ByteAt(in, record);
    c.totals = ByteAt(in, record + 5) == 'Y';
    c.decimals = SignedWordAt(in, record + 6);
    // Contents have no "none" state: -1 gives an empty text here, while the header below keeps the
    // difference.
    c.contents = FormExpressionText(in, SignedWordAt(in, record + 8));
    c.header = OptionalExpression(in, SignedWordAt(in, record + 10));
    r.columns.push_back(std::move(c));
  }
  return r;
}

}  // namespace vexo
