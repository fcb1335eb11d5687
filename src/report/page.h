// Page layout: the page settings, the P option, the page heading and the
// report titles with which every report starts its pages.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "report/paged_writer.h"
#include "run/current_file.h"
#include "run/page_state.h"
#include "run/settings.h"

namespace vexo {

struct RunContext;
class InputFile;

/// The program's title line: 80 characters.
extern const char* const kTitleText;

/// Reads the P switch (P, PN, P132, P132/72 ...) into `page`.  Returns the
/// message for a width or length out of range (the page is then left as
/// far as it was read), or null.
const char* ParsePrintOption(PageState& page, const std::string& text);
/// Builds the rule line, the title pad and the printed title.
void BuildHeadingLines(PagedWriter& w, char horizontalLine);
/// "MM-DD-YY HH:MMa" from a local time.
std::string FormatDate(const std::tm& tm);
/// Sets the current file's FileDateText from the open file's modification
/// time.
void FormatFileDate(CurrentFile& current, InputFile& file);

/// True when the heading takes its printed form (P, F, or a report that does
/// not go to a terminal).
bool PrintedForm(const RunSettings& settings, const PagedWriter& w);
void PrintPageTop(RunContext& rc, PagedWriter& w);
void PrintTitleTail(RunContext& rc, PagedWriter& w);

/// The reports whose title names the current file.
enum class FileTitle { Memory, View, Search, Tree, Program, Screen, Xref, ReportForm, Database, Label, Mdx };

/// The title of a report on the current file: the page top, the report's
/// label with the file's name (31 columns together, 29 for MDX), the tail
/// with the file's date; the memory file's adds its column heading.  The
/// page's count starts after it at 7 lines (10 for the memory file's, on
/// both counters).
void PrintFileTitle(RunContext& rc, PagedWriter& w, FileTitle which);
void PrintIndexesTitle(RunContext& rc, PagedWriter& w);
/// The reports that break their pages under P, each by its own row of one
/// table (kPageRules): the counter it keeps, its limit, its footer, whether
/// the page number goes up, and the title it starts the next page with.
enum class PagedReport {
  Program,  // the program report and the listing
  Search,
  Xref,
  Tree,
  Screen,
  View,
  Index,
  Mdx,
  Database,
  Memory,
  ReportForm,
  Undocumented,
  Count
};

struct PageRule {
  PagedReport report;
  LineCounter counter;
  bool over;       // breaks when the count is over the limit, not when it reaches it
  int fixedLimit;  // the limit when not 0; else PageLength + lengthOffset (the memory file's is
                   // checked before its variable's line is written)
  int lengthOffset;
  const char* footer;  // before the page number, or the whole footer
  bool footerNumber;   // the page number ("%3d") and `afterNumber` follow
  const char* afterNumber;
  bool countsPage;  // the page number goes up
  bool flushFirst;  // the outputs are flushed before the title
  int title;        // a FileTitle, or -1 for `otherTitle`
  void (*otherTitle)(RunContext&, PagedWriter&);
  int countAfter;  // the counter's value after the title; -1: as the title leaves it
};

extern const PageRule kPageRules[static_cast<size_t>(PagedReport::Count)];

/// The report's page check under P: when its page is full, the footer, the
/// next page's title and the counter as its rule says; true when it broke
/// the page (the caller then adds what its page repeats below the title).
/// Nothing happens without P.
bool PageBreak(RunContext& rc, PagedWriter& w, PagedReport report);

/// The title of a page of a model view ("CALL GRAPH: MAIN.PRG").
void PrintViewPageTitle(RunContext& rc, PagedWriter& w, const std::string& label);
void PrintUndocumentedTitle(RunContext& rc, PagedWriter& w);

}  // namespace vexo
