// Page layout: the page settings, the P option, the page heading and the
// report titles with which every report starts its pages.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

namespace vexo {

struct RunContext;
class InputFile;

struct PageState {
  int16_t PageWidth = 80;
  int16_t PageLength = 58;
  int16_t TextWidth = 64;
  int16_t WrapIndent = 7;
  int16_t LineCount = 0;
  int16_t SecondLineCount = 0;
  int16_t PageNumber = 0;
  /// Set by the P option's N: plain line characters for the whole run.
  bool PlainLines = false;
};

/// The program's title line: 80 characters.
extern const char* const kTitleText;

/// Reads the P switch (P, PN, P132, P132/72 ...).  Ends the run through
/// FatalExit on a width or length out of range.
void ParsePrintOption(RunContext& rc, const std::string& text);
/// Builds the rule line, the title pad and the printed title.
void BuildHeadingLines(RunContext& rc);
/// "MM-DD-YY HH:MMa" from a local time.
std::string FormatDate(const std::tm& tm);
/// Sets rc.FileDateText from the open file's modification time.
void FormatFileDate(RunContext& rc, InputFile& file);

/// True when the heading takes its printed form (P, F, or a report that does
/// not go to a terminal).
bool PrintedForm(const RunContext& rc);
void PrintPageTop(RunContext& rc);
void PrintTitleTail(RunContext& rc);

/// The reports whose title names the current file.
enum class FileTitle { Memory, View, Search, Tree, Program, Screen, Xref, ReportForm, Database, Label, Mdx };

/// The title of a report on the current file: the page top, the report's
/// label with the file's name (31 columns together, 29 for MDX), the tail
/// with the file's date; the memory file's adds its column heading.
void PrintFileTitle(RunContext& rc, FileTitle which);
void PrintIndexesTitle(RunContext& rc);
/// The title of a page of a model view ("CALL GRAPH: MAIN.PRG").
void PrintViewPageTitle(RunContext& rc, const std::string& label);
void PrintUndocumentedTitle(RunContext& rc);

}  // namespace vexo
