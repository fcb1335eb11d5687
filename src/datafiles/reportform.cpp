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
// The 15 spaces match the width of labels such as "Report Title : ", so continued text lines up
// under the first line.
constexpr std::string_view kContinuationIndent = "\n               ";

bool IsFormBreak(char c) { return c != '\0' && std::string_view(".,?;:+- ])").find(c) != std::string_view::npos; }

const char* YesNo(bool yes) { return yes ? "Yes" : "No"; }

/// Breaks an expression's text into lines as ReadFormExpression says.
void WrapFormText(RunContext& rc, std::string_view text);

/// Expression text broken as ReadFormExpression leaves it in LineBuffer.
const char* Wrapped(RunContext& rc, const std::string& text) {
  // The pointer leads into rc.LineBuffer and holds only until the next wrap, so one Printf can
  // take only one Wrapped text.
  WrapFormText(rc, text);
  return rc.LineBuffer.c_str();
}

}  // namespace

void ReadFormExpression(RunContext& rc, int16_t number) { WrapFormText(rc, FormExpressionText(*rc.input, number)); }

namespace {

// Cuts off one line per pass while more than `limit` characters remain, so a text of exactly 64
// characters stays whole. Callers that keep a line count must allow for the breaks added to
// SecondLineCount here.
void WrapFormText(RunContext& rc, std::string_view text) {
  std::string& out = rc.LineBuffer;
  out.clear();
  size_t pos = 0;
  size_t limit = kFirstLineLimit;
  while (text.size() - pos > limit) {
    const size_t atLimit = pos + limit - 1;
    size_t end;
    size_t next;
    // A break character in the last place stays on its line: with one at index 63, the first line
    // is the full 64 characters.
    if (IsFormBreak(text[atLimit])) {
      end = next = atLimit + 1;
    } else {
      // Back to the nearest break character; it starts the next line.  The
      // line keeps at least one character, and without a break it is cut
      // at the limit.
      end = pos + limit;
      // Looks from the place before the limit down to pos + 1. With the nearest break at index 50,
      // the first line is characters 0 to 49 and the next pass starts from 50.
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
    // When only blanks were left, this ends before an empty continuation line is added or counted.
    if (pos >= text.size()) return;
    out.append(kContinuationIndent);
    ++rc.page.SecondLineCount;
    limit = kContinuationLimit;
  }
  out.append(text.substr(pos));
}

/// The title and the group lines, with the page's count of heading lines.
void PrintFormGroups(RunContext& rc, const ReportFormRecord& r) {
  PageState& page = rc.page;
  if (!r.title) {
    Emit(rc, "Report Title : ** no title **\n\n");
  } else {
    Printf(rc, "Report Title : %s\n\n", Wrapped(rc, *r.title));
  }
  // Set after the title is printed, so this replaces the breaks counted while wrapping it; the
  // assignments of 9 and 10 below do the same for the group lines.
  page.SecondLineCount = 8;

  if (!r.group) {
    Emit(rc, "Group field  : ** no group **\n");
    page.SecondLineCount = 9;
    // Without a group the subgroup is not listed, even if the form names one.
    return;
  }
  Printf(rc, "Group key    : %s\n", Wrapped(rc, *r.group));
  if (!r.groupHeader) {
    Emit(rc, "Group header : ** no header **\n");
  } else {
    Printf(rc, "Group header : %s\n", Wrapped(rc, *r.groupHeader));
  }
  page.SecondLineCount = 10;
  if (!r.subgroup) return;
  Printf(rc, "Subgroup     : %s\n", Wrapped(rc, *r.subgroup));
  // Added rather than set, so breaks in the subgroup and its header stay in the count; without
  // breaks it goes from 10 to 12.
  page.SecondLineCount = static_cast<int16_t>(page.SecondLineCount + 2);
  if (!r.subHeader) {
    Emit(rc, "Sub header   : ** no header **\n");
  } else {
    Printf(rc, "Sub header   : %s\n", Wrapped(rc, *r.subHeader));
  }
}

/// The options, the page's size and margins, and the heading of the columns.
void PrintFormLayout(RunContext& rc, const ReportFormRecord& r) {
  Printf(rc, "\nDouble space : %-3s             Eject before : %s\n", YesNo(r.doubleSpace), YesNo(r.ejectBefore));
  Printf(rc, "Summary only : %-3s             Eject after  : %s\n", YesNo(r.summaryOnly), YesNo(r.ejectAfter));
  Printf(rc, "Group page   : %-3s             Plain page   : %s\n", YesNo(r.groupPage), YesNo(r.plainPage));

  Emit(rc, "\n");
  Printf(rc, "Page width   : %3ld             Left margin  : %2ld\n", r.pageWidth, r.leftMargin);
  Printf(rc, "Page length  : %3ld             Right margin : %2ld\n", r.pageLength, r.rightMargin);

  Printf(rc, "\n\n                         ***  REPORT COLUMNS [%ld]  ***\n\n", r.columnCount);
  // The 11 line ends printed above: four through "Group page", one blank, two for the page sizes
  // and four around the column heading.
  rc.page.SecondLineCount = static_cast<int16_t>(rc.page.SecondLineCount + 11);
}

/// One column's lines, after a page break when the page is full.
void PrintFormColumn(RunContext& rc, const FormColumn& c, int number) {
  PageState& page = rc.page;
  // Checked only here, before the column, so its lines are not split by a check in between.
  PageBreak(rc, PagedReport::ReportForm);
  Printf(rc, "Column %2d \n", number);
  if (!c.header) {
    Emit(rc, "Header.......: none \n");
  } else {
    Printf(rc, "Header.......: %s\n", Wrapped(rc, *c.header));
  }
  Printf(rc, "Contents.....: %s\n", Wrapped(rc, c.contents));
  Printf(rc, "Width........: %d\n", c.width);
  // The four labelled lines; breaks in the header and contents were already added by Wrapped.
  page.SecondLineCount = static_cast<int16_t>(page.SecondLineCount + 4);
  if (c.totals) {
    Printf(rc, "Sum, %2d decimals.\n", c.decimals);
    ++page.SecondLineCount;
  }
  Emit(rc, "\n");
  ++page.SecondLineCount;
}

}  // namespace

bool IsReportForm(RunContext& rc) { return IsReportFormFile(*rc.input); }

void ListReportForm(RunContext& rc) {
  const ReportFormRecord r = ReadReportFormRecord(*rc.input);
  PrintFileTitle(rc, FileTitle::ReportForm);
  PrintFormGroups(rc, r);
  PrintFormLayout(rc, r);
  // Each column takes its width plus one space. With page width 80, left margin 8, right margin 0
  // and columns of 10 and 20, 80 - (8 + 11 + 21) leaves 40; an overfull page gives a negative
  // number.
  long usedWidth = r.leftMargin + r.rightMargin;
  int number = 0;
  for (const FormColumn& c : r.columns) {
    PrintFormColumn(rc, c, ++number);
    usedWidth += c.width + 1;
  }
  Printf(rc, "Unused width.: %d spaces \n", static_cast<int>(r.pageWidth - usedWidth));
  if (rc.ToPrinter) Emit(rc, "\f\n");
}

}  // namespace vexo
