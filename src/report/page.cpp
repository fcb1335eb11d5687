#include "report/page.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/format.h"
#include "run/run_context.h"
#include "run/status.h"
#include "source/lines.h"

namespace vexo {

// 80 characters: the program and its version.
const char* const kTitleText = "VEXO 1.0 - xBase Application Documentor and Analyser                            ";
static_assert(std::char_traits<char>::length(
                  "VEXO 1.0 - xBase Application Documentor and Analyser                            ") == 80);

namespace {

/// The switch's digits as a number (at most three are given); no digits
/// give 0.
int SwitchNumber(std::string_view digits) { return static_cast<int>(LeadingNumber(digits, 999, NumberStart::AtOnce)); }

}  // namespace

const char* ParsePrintOption(PageState& p, const std::string& text) {
  if (text.size() <= 1) return nullptr;
  size_t i = 1;
  if (UpperChar(text[i]) == 'N') {
    ++i;
    p.PlainLines = true;
  }
  std::string width;
  while (i < text.size() && text[i] != '/' && width.size() < 3) width += text[i++];
  if (!width.empty()) {
    int w = SwitchNumber(width);
    if (w < 65 || w > 234) return "Page width must be between 65 and 234.\n";
    p.PageWidth = static_cast<int16_t>(w);
  }
  // Characters after the third width digit are passed over up to the '/'.
  while (i < text.size() && text[i] != '/') ++i;
  if (i < text.size() && text[i] == '/') {
    std::string length = text.substr(i + 1, 3);
    if (!length.empty()) {
      int l = SwitchNumber(length);
      if (l != 0 && (l < 10 || l > 999)) return "Page length must be between 10 and 999.\n";
      p.PageLength = static_cast<int16_t>(l);
    }
  }
  p.TextWidth = static_cast<int16_t>(p.PageWidth - 10);
  return nullptr;
}

void BuildHeadingLines(PagedWriter& w, char horizontalLine) {
  const auto width = static_cast<size_t>(std::max<int>(w.page.PageWidth, 0));
  w.RuleLine.assign(width, horizontalLine);
  w.TitlePad.assign(width > 64 ? width - 64 : 0, ' ');
  w.PrintedTitle = kTitleText;
  if (w.PrintedTitle.size() > width) w.PrintedTitle.resize(width);
}

std::string FormatDate(const std::tm& tm) {
  int hour = tm.tm_hour;
  std::string s = Format("%2d-%2d-%2d %2d:%2d", tm.tm_mon + 1, tm.tm_mday, (tm.tm_year + 1900) % 100, hour, tm.tm_min);
  for (size_t pos : {0u, 3u, 6u, 9u, 12u}) {
    if (pos < s.size() && s[pos] == ' ') s[pos] = '0';
  }
  s += 'a';
  if (hour > 12) {
    std::string h = Format("%02d", hour - 12);
    s[9] = h[0];
    s[10] = h[1];
    s.back() = 'p';
  }
  return s;
}

void FormatFileDate(CurrentFile& current, InputFile& file) {
  auto tm = file.ModificationTime();
  if (!tm) {
    std::tm zero{};
    zero.tm_year = 80;
    zero.tm_mday = 1;
    current.FileDateText = FormatDate(zero);
    return;
  }
  current.FileDateText = FormatDate(*tm);
}

bool PrintedForm(const RunSettings& settings, const PagedWriter& w) {
  return settings.ToPrinter || settings.ToFile || !w.IsTerminal();
}

void PrintPageTop(RunContext& rc, PagedWriter& w) {
  if (PrintedForm(rc.settings, w)) {
    w.Printf("\n%s\n", w.PrintedTitle.c_str());
    w.EmitRaw(w.OwnText(w.RuleLine) + "\n");
    return;
  }
  bool shortTitle = w.PrintedTitle.size() < 80;
  w.Emit("\n");
  w.WriteScreen(w.UsersText(w.PrintedTitle));
  if (shortTitle) w.Emit("\n");
  w.WriteScreen(w.OwnText(w.RuleLine));
  if (shortTitle) w.Emit("\n");
}

void PrintTitleTail(RunContext& rc, PagedWriter& w) {
  if (PrintedForm(rc.settings, w)) {
    w.Printf("%s", w.TitlePad.c_str());
    w.Printf("   Last modified: %s\n", rc.file.FileDateText.c_str());
    w.EmitRaw(w.OwnText(w.RuleLine) + "\n\n");
  } else {
    w.WriteScreen(w.UsersText(w.TitlePad));
    w.WriteScreen(Format("  Last modified: %s", rc.file.FileDateText.c_str()));
    // The line end that the console stream writes on the same screen.
    w.WriteScreen("\n");
    w.WriteScreen(w.OwnText(w.RuleLine));
    w.Emit("\n");
    if (w.PrintedTitle.size() < 80) w.Emit("\n");
  }
  w.SetLines(7);
}

namespace {

/// Each title's label and the width its name is padded to.
struct TitleRow {
  const char* label;
  int nameWidth;
};

constexpr TitleRow kTitles[] = {
    {"MEMORY FILE: ", 18},  {"VUE FILE: ", 21},      {"SEARCH FILE: ", 18},  {"TREE CHART: ", 19},
    {"PROGRAM FILE: ", 17}, {"SCREEN FORMAT: ", 16}, {"XREF LISTING: ", 17}, {"REPORT FORM: ", 18},
    {"DATABASE: ", 21},     {"LABEL: ", 24},         {"MDX: ", 24},
};

}  // namespace

void PrintFileTitle(RunContext& rc, PagedWriter& w, FileTitle which) {
  const TitleRow& row = kTitles[static_cast<size_t>(which)];
  PrintPageTop(rc, w);
  w.Printf("%s%-*s", row.label, row.nameWidth, rc.file.CurrentName.c_str());
  PrintTitleTail(rc, w);
  if (which == FileTitle::Memory) {
    w.Emit("Variable   Type  Class   Contents\n\n");
    w.SetLines(10);
    w.SetLines(10, LineCounter::Second);
  }
}

// clang-format off
const PageRule kPageRules[static_cast<size_t>(PagedReport::Count)] = {
    // report               counter             over  fixed off footer                          number after    ++page flush title                                 other                   count
    {PagedReport::Program,      LineCounter::First,  false, 0,  0, "\n\nPage ",                   true,  "\n\n\f", true,  false, int(FileTitle::Program),    nullptr,                6},
    {PagedReport::Search,       LineCounter::First,  false, 0,  0, "\n\nPage ",                   true,  "\n\n\f", true,  false, int(FileTitle::Search),     nullptr,                6},
    {PagedReport::Xref,         LineCounter::First,  false, 0,  0, "\f",                          false, "",       false, true,  int(FileTitle::Xref),       nullptr,               -1},
    {PagedReport::Tree,         LineCounter::First,  false, 0,  0, "\f",                          false, "",       true,  false, int(FileTitle::Tree),       nullptr,               -1},
    {PagedReport::Screen,       LineCounter::First,  false, 0,  0, "\f",                          false, "",       false, false, int(FileTitle::Screen),     nullptr,               -1},
    {PagedReport::View,         LineCounter::First,  false, 0,  0, "   Page ",                   true,  "\f\f",   true,  false, int(FileTitle::View),       nullptr,               -1},
    {PagedReport::Index,        LineCounter::First,  false, 0,  0, "\f\n",                        false, "",       false, false, -1,                         PrintIndexesTitle,     -1},
    {PagedReport::Mdx,          LineCounter::First,  false, 0,  0, "\f\n",                        false, "",       false, false, int(FileTitle::Mdx),        nullptr,               -1},
    {PagedReport::Database,     LineCounter::First,  false, 0,  0, "\n\n(continued on next page)\f", false, "",    false, false, int(FileTitle::Database),   nullptr,               -1},
    {PagedReport::Memory,       LineCounter::First,  true,  54, 0, "\f\n",                        false, "",       false, false, int(FileTitle::Memory),     nullptr,               -1},
    {PagedReport::ReportForm,   LineCounter::Second,  false, 0, -5, "\f",                          false, "",       false, false, int(FileTitle::ReportForm), nullptr,                7},
    {PagedReport::Undocumented, LineCounter::Second,  true,  58, 0, "\f\n",                        false, "",       false, false, -1,                         PrintUndocumentedTitle, 7},
};
// clang-format on

bool PageBreak(RunContext& rc, PagedWriter& w, PagedReport report) {
  if (!rc.settings.ToPrinter) return false;
  const PageRule& rule = kPageRules[static_cast<size_t>(report)];
  PageState& page = w.page;
  const int counter = w.Lines(rule.counter);
  const int limit = rule.fixedLimit != 0 ? rule.fixedLimit : page.PageLength + rule.lengthOffset;
  if (rule.over ? counter <= limit : counter < limit) return false;
  w.Emit(rule.footer);
  if (rule.footerNumber) {
    w.Printf("%3d", page.PageNumber);
    w.Emit(rule.afterNumber);
  }
  if (rule.countsPage) ++page.PageNumber;
  if (rule.flushFirst) {
    w.Flush();
    rc.errors.Flush();
  }
  if (rule.title >= 0) {
    PrintFileTitle(rc, w, static_cast<FileTitle>(rule.title));
  } else {
    rule.otherTitle(rc, w);
  }
  if (rule.countAfter >= 0) w.SetLines(rule.countAfter, rule.counter);
  return true;
}

void PrintViewPageTitle(RunContext& rc, PagedWriter& w, const std::string& label) {
  PrintPageTop(rc, w);
  w.Printf("%s\n", label.c_str());
  w.EmitRaw(w.OwnText(w.RuleLine) + "\n\n");
  w.SetLines(6);
}

void PrintIndexesTitle(RunContext& rc, PagedWriter& w) {
  PrintPageTop(rc, w);
  w.Printf("INDEXES%54sLast Modified\n", "");
  w.EmitRaw(w.OwnText(w.RuleLine) + "\n\n");
  w.SetLines(8);
}

void PrintUndocumentedTitle(RunContext& rc, PagedWriter& w) {
  PrintPageTop(rc, w);
  w.Emit("UNDOCUMENTED FILES\n");
  w.EmitRaw(w.OwnText(w.RuleLine) + "\n\n");
}

}  // namespace vexo
