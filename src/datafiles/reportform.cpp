// The report form listing: title, groups, print options, page settings and
// the columns of a dBASE report form.
#include "datafiles/reportform.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "datafiles/datafiles.h"
#include "formats/records.h"
#include "report/page.h"
#include "source/lines.h"

namespace vexo {

namespace {

constexpr size_t kFirstLineLimit = 64;
constexpr size_t kContinuationLimit = 63;
constexpr std::string_view kContinuationIndent = "\n               ";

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

bool IsReportForm(RunContext& rc) { return IsReportFormFile(*rc.file.input); }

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
