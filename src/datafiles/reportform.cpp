// The report form listing: title, groups, print options, page settings and
// the columns of a dBASE report form.
#include "datafiles/reportform.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "datafiles/datafiles.h"
#include "datafiles/records.h"
#include "report/page.h"
#include "source/lines.h"

namespace vexo {

namespace {

constexpr uint64_t kFormLength = 1990;
constexpr int kExpressionCount = 55;
constexpr uint64_t kLengthTable = 4;
constexpr uint64_t kOffsetTable = 114;
constexpr uint64_t kExpressionArea = 224;
constexpr uint64_t kColumnRecords = 1676;
constexpr uint64_t kColumnSize = 12;
/// The column records the form has room for.
constexpr long kColumnSlots = 24;
constexpr uint64_t kParameters = 1964;
constexpr size_t kTextBuffer = 300;
constexpr size_t kFirstLineLimit = 64;
constexpr size_t kContinuationLimit = 63;
constexpr std::string_view kContinuationIndent = "\n               ";

/// The 16-bit word at `offset`, low byte first; 0 beyond the end of the file.
uint16_t WordAt(InputFile& in, uint64_t offset) {
  unsigned char b[2] = {0, 0};
  if (offset >= in.Size()) return 0;
  in.ReadAt(offset, b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

int16_t SignedWordAt(InputFile& in, uint64_t offset) { return static_cast<int16_t>(WordAt(in, offset)); }

/// The byte at `offset`; 0 beyond the end of the file.
unsigned char ByteAt(InputFile& in, uint64_t offset) {
  unsigned char b = 0;
  in.ReadAt(offset, &b, 1);
  return b;
}

std::optional<std::string> OptionalExpression(InputFile& in, int16_t number) {
  if (number == -1) return std::nullopt;
  return FormExpressionText(in, number);
}

bool IsFormBreak(char c) { return c != '\0' && std::string_view(".,?;:+- ])").find(c) != std::string_view::npos; }

const char* YesNo(bool yes) { return yes ? "Yes" : "No"; }

/// Breaks an expression's text into lines as ReadFormExpression says.
void WrapFormText(RunContext& rc, std::string_view text);

/// Expression text broken as ReadFormExpression leaves it in LineBuffer.
const char* Wrapped(RunContext& rc, const std::string& text) {
  WrapFormText(rc, text);
  return rc.LineBuffer.c_str();
}

}  // namespace

std::string FormExpressionText(InputFile& in, int number) {
  if (number < 0 || number >= kExpressionCount) return {};
  const uint64_t n = static_cast<uint64_t>(number);
  const int16_t length = SignedWordAt(in, kLengthTable + 2 * n);
  const uint16_t offset = WordAt(in, kOffsetTable + 2 * n);
  if (length <= 0) return {};
  char buf[kTextBuffer] = {};
  in.ReadAt(kExpressionArea + offset, buf, std::min<size_t>(static_cast<size_t>(length), kTextBuffer));
  return std::string(buf, strnlen(buf, kTextBuffer));
}

void ReadFormExpression(RunContext& rc, int16_t number) {
  WrapFormText(rc, FormExpressionText(*rc.file.input, number));
}

namespace {

void WrapFormText(RunContext& rc, std::string_view text) {
  std::string& out = rc.LineBuffer;
  out.clear();
  size_t pos = 0;
  size_t limit = kFirstLineLimit;
  while (text.size() - pos > limit) {
    const size_t atLimit = pos + limit - 1;
    size_t end;
    size_t next;
    if (IsFormBreak(text[atLimit])) {
      end = next = atLimit + 1;
    } else {
      // Back to the nearest break character; it starts the next line.  The
      // line keeps at least one character, and without a break it is cut
      // at the limit.
      end = pos + limit;
      for (size_t k = atLimit; k-- > pos + 1;) {
        if (IsFormBreak(text[k])) {
          end = k;
          break;
        }
      }
      next = end;
    }
    out.append(text.substr(pos, end - pos));
    next = SkipBlanks(text, next);
    pos = next;
    if (pos >= text.size()) return;
    out.append(kContinuationIndent);
    limit = kContinuationLimit;
  }
  out.append(text.substr(pos));
}

/// The title and the group lines.  The page counts its heading as 8 lines
/// after the title and 10 after the group's key and header, however many
/// lines their texts were broken into.
void PrintFormGroups(RunContext& rc, PagedWriter& w, const ReportFormRecord& r) {
  if (!r.title) {
    w.Emit("Report Title : ** no title **\n\n");
  } else {
    w.Printf("Report Title : %s\n\n", Wrapped(rc, *r.title));
  }
  w.SetLines(8, LineCounter::Second);

  if (!r.group) {
    w.Emit("Group field  : ** no group **\n");
    return;
  }
  w.Printf("Group key    : %s\n", Wrapped(rc, *r.group));
  if (!r.groupHeader) {
    w.Emit("Group header : ** no header **\n");
  } else {
    w.Printf("Group header : %s\n", Wrapped(rc, *r.groupHeader));
  }
  w.SetLines(10, LineCounter::Second);
  if (!r.subgroup) return;
  w.Printf("Subgroup     : %s\n", Wrapped(rc, *r.subgroup));
  if (!r.subHeader) {
    w.Emit("Sub header   : ** no header **\n");
  } else {
    w.Printf("Sub header   : %s\n", Wrapped(rc, *r.subHeader));
  }
}

/// The options, the page's size and margins, and the heading of the columns.
void PrintFormLayout(PagedWriter& w, const ReportFormRecord& r) {
  w.Printf("\nDouble space : %-3s             Eject before : %s\n", YesNo(r.doubleSpace), YesNo(r.ejectBefore));
  w.Printf("Summary only : %-3s             Eject after  : %s\n", YesNo(r.summaryOnly), YesNo(r.ejectAfter));
  w.Printf("Group page   : %-3s             Plain page   : %s\n", YesNo(r.groupPage), YesNo(r.plainPage));

  w.Emit("\n");
  w.Printf("Page width   : %3ld             Left margin  : %2ld\n", r.pageWidth, r.leftMargin);
  w.Printf("Page length  : %3ld             Right margin : %2ld\n", r.pageLength, r.rightMargin);

  w.Printf("\n\n                         ***  REPORT COLUMNS [%ld]  ***\n\n", r.columnCount);
}

/// One column's lines, after a page break when the page is full.
void PrintFormColumn(RunContext& rc, PagedWriter& w, const FormColumn& c, int number) {
  PageBreak(rc, w, PagedReport::ReportForm);
  w.Printf("Column %2d \n", number);
  if (!c.header) {
    w.Emit("Header.......: none \n");
  } else {
    w.Printf("Header.......: %s\n", Wrapped(rc, *c.header));
  }
  w.Printf("Contents.....: %s\n", Wrapped(rc, c.contents));
  w.Printf("Width........: %d\n", c.width);
  if (c.totals) w.Printf("Sum, %2d decimals.\n", c.decimals);
  w.Emit("\n");
}

}  // namespace

bool IsReportFormFile(InputFile& in) {
  in.Rewind();
  return in.GetByte() == 2 && in.Size() == kFormLength;
}

bool IsReportForm(RunContext& rc) { return IsReportFormFile(*rc.file.input); }

ReportFormRecord ReadReportFormRecord(InputFile& in) {
  ReportFormRecord r;
  if (in.Size() != kFormLength) r.problems.push_back("the file is not 1990 bytes long");
  r.title = OptionalExpression(in, SignedWordAt(in, kParameters));
  r.group = OptionalExpression(in, SignedWordAt(in, kParameters + 2));
  r.subgroup = OptionalExpression(in, SignedWordAt(in, kParameters + 4));
  r.groupHeader = OptionalExpression(in, SignedWordAt(in, kParameters + 6));
  r.subHeader = OptionalExpression(in, SignedWordAt(in, kParameters + 8));
  r.doubleSpace = ByteAt(in, kParameters + 20) == 'Y';
  r.summaryOnly = ByteAt(in, kParameters + 21) == 'Y';
  r.groupPage = ByteAt(in, kParameters + 22) == 'Y';
  // Only the three option bits have a meaning.
  const unsigned options = ByteAt(in, kParameters + 23) & 7u;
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
  for (long i = 0; i < listed; ++i) {
    const uint64_t record = kColumnRecords + kColumnSize * static_cast<uint64_t>(i);
    FormColumn c;
    c.width = ByteAt(in, record);
    c.totals = ByteAt(in, record + 5) == 'Y';
    c.decimals = SignedWordAt(in, record + 6);
    c.contents = FormExpressionText(in, SignedWordAt(in, record + 8));
    c.header = OptionalExpression(in, SignedWordAt(in, record + 10));
    r.columns.push_back(std::move(c));
  }
  return r;
}

void ListReportForm(RunContext& rc, PagedWriter& w) {
  const ReportFormRecord r = ReadReportFormRecord(*rc.file.input);
  PrintFileTitle(rc, w, FileTitle::ReportForm);
  PrintFormGroups(rc, w, r);
  PrintFormLayout(w, r);
  long usedWidth = r.leftMargin + r.rightMargin;
  int number = 0;
  for (const FormColumn& c : r.columns) {
    PrintFormColumn(rc, w, c, ++number);
    usedWidth += c.width + 1;
  }
  w.Printf("Unused width.: %d spaces \n", static_cast<int>(r.pageWidth - usedWidth));
  if (rc.settings.ToPrinter) w.Emit("\f\n");
}

}  // namespace vexo
