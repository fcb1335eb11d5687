// The report form listing: title, groups, print options, page settings and
// the columns of a dBASE report form.
#include "datafiles/reportform.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "datafiles/datafiles.h"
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
uint16_t WordAt(RunContext& rc, uint64_t offset) {
  if (offset >= rc.input->Size() || !rc.input->Seek(offset)) return 0;
  return ReadFileWord(rc);
}

int16_t SignedWordAt(RunContext& rc, uint64_t offset) { return static_cast<int16_t>(WordAt(rc, offset)); }

/// The byte at `offset`; 0 beyond the end of the file.
unsigned char ByteAt(RunContext& rc, uint64_t offset) {
  unsigned char b = 0;
  rc.input->ReadAt(offset, &b, 1);
  return b;
}

bool IsFormBreak(char c) { return c != '\0' && std::string_view(".,?;:+- ])").find(c) != std::string_view::npos; }

const char* YesNo(bool yes) { return yes ? "Yes" : "No"; }

/// Expression `number` as ReadFormExpression leaves it in LineBuffer.
const char* Expression(RunContext& rc, int16_t number) {
  ReadFormExpression(rc, number);
  return rc.LineBuffer.c_str();
}

}  // namespace

void ReadFormExpression(RunContext& rc, int16_t number) {
  std::string& out = rc.LineBuffer;
  out.clear();
  if (number < 0 || number >= kExpressionCount) return;
  const uint64_t n = static_cast<uint64_t>(number);
  const int16_t length = SignedWordAt(rc, kLengthTable + 2 * n);
  const uint16_t offset = WordAt(rc, kOffsetTable + 2 * n);
  if (length <= 0) return;
  char buf[kTextBuffer] = {};
  rc.input->ReadAt(kExpressionArea + offset, buf, std::min<size_t>(static_cast<size_t>(length), kTextBuffer));
  const std::string_view text(buf, strnlen(buf, kTextBuffer));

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
    ++rc.page.SecondLineCount;
    limit = kContinuationLimit;
  }
  out.append(text.substr(pos));
}

bool IsReportForm(RunContext& rc) {
  rc.input->Rewind();
  return rc.input->GetByte() == 2 && rc.input->Size() == kFormLength;
}

void ListReportForm(RunContext& rc) {
  PageState& page = rc.page;
  PrintReportFormTitle(rc);

  const int16_t title = SignedWordAt(rc, kParameters);
  if (title == -1) {
    Emit(rc, "Report Title : ** no title **\n\n");
  } else {
    Printf(rc, "Report Title : %s\n\n", Expression(rc, title));
  }
  page.SecondLineCount = 8;

  const int16_t group = SignedWordAt(rc, kParameters + 2);
  const int16_t subgroup = SignedWordAt(rc, kParameters + 4);
  const int16_t groupHeader = SignedWordAt(rc, kParameters + 6);
  const int16_t subHeader = SignedWordAt(rc, kParameters + 8);
  if (group == -1) {
    Emit(rc, "Group field  : ** no group **\n");
    page.SecondLineCount = 9;
  } else {
    Printf(rc, "Group key    : %s\n", Expression(rc, group));
    if (groupHeader == -1) {
      Emit(rc, "Group header : ** no header **\n");
    } else {
      Printf(rc, "Group header : %s\n", Expression(rc, groupHeader));
    }
    page.SecondLineCount = 10;
    if (subgroup != -1) {
      Printf(rc, "Subgroup     : %s\n", Expression(rc, subgroup));
      page.SecondLineCount = static_cast<int16_t>(page.SecondLineCount + 2);
      if (subHeader == -1) {
        Emit(rc, "Sub header   : ** no header **\n");
      } else {
        Printf(rc, "Sub header   : %s\n", Expression(rc, subHeader));
      }
    }
  }

  const unsigned char doubleSpace = ByteAt(rc, kParameters + 20);
  const unsigned char summaryOnly = ByteAt(rc, kParameters + 21);
  const unsigned char groupPage = ByteAt(rc, kParameters + 22);
  // Only the three option bits have a meaning.
  const unsigned options = ByteAt(rc, kParameters + 23) & 7u;
  Printf(rc, "\nDouble space : %-3s             Eject before : %s\n", YesNo(doubleSpace == 'Y'),
         YesNo((options & 1u) == 0));
  Printf(rc, "Summary only : %-3s             Eject after  : %s\n", YesNo(summaryOnly == 'Y'),
         YesNo((options & 2u) != 0));
  Printf(rc, "Group page   : %-3s             Plain page   : %s\n", YesNo(groupPage == 'Y'),
         YesNo((options & 4u) != 0));

  const long pageWidth = SignedWordAt(rc, kParameters + 10);
  const long pageLength = SignedWordAt(rc, kParameters + 12);
  const long leftMargin = SignedWordAt(rc, kParameters + 14);
  const long rightMargin = SignedWordAt(rc, kParameters + 16);
  Emit(rc, "\n");
  Printf(rc, "Page width   : %3ld             Left margin  : %2ld\n", pageWidth, leftMargin);
  Printf(rc, "Page length  : %3ld             Right margin : %2ld\n", pageLength, rightMargin);

  const long columns = SignedWordAt(rc, kParameters + 18);
  Printf(rc, "\n\n                         ***  REPORT COLUMNS [%ld]  ***\n\n", columns);
  page.SecondLineCount = static_cast<int16_t>(page.SecondLineCount + 11);
  long usedWidth = leftMargin + rightMargin;

  // A count beyond the form's column records lists only the records it has.
  const long listed = std::min(columns, kColumnSlots);
  for (long i = 0; i < listed; ++i) {
    if (rc.ToPrinter && page.SecondLineCount >= page.PageLength - 5) {
      Emit(rc, "\f");
      PrintReportFormTitle(rc);
      page.SecondLineCount = 7;
    }
    const uint64_t record = kColumnRecords + kColumnSize * static_cast<uint64_t>(i);
    const int width = ByteAt(rc, record);
    const unsigned char totals = ByteAt(rc, record + 5);
    const int16_t decimals = SignedWordAt(rc, record + 6);
    const int16_t contents = SignedWordAt(rc, record + 8);
    const int16_t header = SignedWordAt(rc, record + 10);

    Printf(rc, "Column %2d \n", static_cast<int>(i + 1));
    if (header == -1) {
      Emit(rc, "Header.......: none \n");
    } else {
      Printf(rc, "Header.......: %s\n", Expression(rc, header));
    }
    Printf(rc, "Contents.....: %s\n", Expression(rc, contents));
    Printf(rc, "Width........: %d\n", width);
    usedWidth += width + 1;
    page.SecondLineCount = static_cast<int16_t>(page.SecondLineCount + 4);
    if (totals == 'Y') {
      Printf(rc, "Sum, %2d decimals.\n", decimals);
      ++page.SecondLineCount;
    }
    Emit(rc, "\n");
    ++page.SecondLineCount;
  }
  Printf(rc, "Unused width.: %d spaces \n", static_cast<int>(pageWidth - usedWidth));
  if (rc.ToPrinter) Emit(rc, "\f\n");
}

}  // namespace vexo
