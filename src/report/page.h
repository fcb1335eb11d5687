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

void PrintMemoryTitle(RunContext& rc);
void PrintViewTitle(RunContext& rc);
void PrintSearchTitle(RunContext& rc);
void PrintTreeTitle(RunContext& rc);
void PrintProgramTitle(RunContext& rc);
void PrintScreenTitle(RunContext& rc);
void PrintIndexesTitle(RunContext& rc);
void PrintXrefTitle(RunContext& rc);
void PrintReportFormTitle(RunContext& rc);
void PrintDatabaseTitle(RunContext& rc);
void PrintLabelTitle(RunContext& rc);
void PrintMdxTitle(RunContext& rc);
/// The title of a page of a model view ("CALL GRAPH: MAIN.PRG").
void PrintViewPageTitle(RunContext& rc, const std::string& label);
void PrintUndocumentedTitle(RunContext& rc);

}  // namespace vexo
