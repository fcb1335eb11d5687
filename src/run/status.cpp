#include "run/status.h"

#include <unistd.h>

#include "platform/brk.h"
#include "platform/format.h"

namespace vexo {
namespace {

const std::string kBoxTop = "\xDA" + std::string(46, '\xC4') + "\xBF";
const std::string kBoxMiddle = "\xB3" + std::string(46, ' ') + "\xB3";
const std::string kBoxBottom = "\xC0" + std::string(46, '\xC4') + "\xD9";

/// "│ text" padded with blanks to 47 columns, then "│".
std::string BoxLine(std::string_view text) {
  std::string line = "\xB3 ";
  line += text;
  if (line.size() < 47) line.append(47 - line.size(), ' ');
  line += "\xB3";
  return line;
}

/// Text without the blanks and line ends that only served the screen.
std::string Trimmed(std::string_view text) {
  size_t end = text.find_last_not_of(" \n\r");
  return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

void CloseAndRestore(RunContext& rc) {
  if (!rc.out->Close()) FailAndGoOn(rc);
  rc.console.SetCursorShape(rc.SavedCursorShape);
}

}  // namespace

void ShowMessage(RunContext& rc, int row, int col, std::string_view text) { ShowMessage(rc, row, col, text, text); }

void ShowMessage(RunContext& rc, int row, int col, std::string_view boxText, std::string_view noticeText) {
  rc.console.SetCursor(row, col);
  rc.console.Stream(boxText);
  rc.console.Notice(Trimmed(noticeText));
}

std::string FitInBox(std::string_view name, size_t width) {
  if (name.size() <= width) return std::string(name);
  if (width == 0) return {};
  return std::string(name.substr(0, width - 1)) + "~";
}

std::string BoxText(std::string_view prefix, std::string_view name, std::string_view suffix, size_t width) {
  std::string text = std::string(prefix) + std::string(name) + std::string(suffix);
  if (text.size() <= width) return text;
  std::string_view tail = suffix.substr(0, suffix.find_last_not_of(' ') + 1);
  size_t room = width > prefix.size() + tail.size() ? width - prefix.size() - tail.size() : 1;
  text = std::string(prefix) + FitInBox(name, room) + std::string(tail);
  if (text.size() > width) text.resize(width);
  text.resize(width, ' ');
  return text;
}

void DrawStatusBox(RunContext& rc) {
  MoveTo(rc.console, kAtBoxTop);
  rc.console.Stream(kBoxTop + "\n");
  rc.console.Stream(kBoxMiddle + "\n");
  rc.console.Stream(kBoxMiddle + "\n");
  rc.console.Stream(kBoxBottom);
}

void ReleaseRunMemory(RunContext& rc) {
  rc.config.Release();
  rc.out->Flush();
}

void FatalExit(RunContext& rc, FatalKind kind, std::string_view message, int status) {
  ReleaseRunMemory(rc);
  if (kind == FatalKind::MessageBox) {
    Console& con = rc.console;
    MoveTo(con, kAtBelowBox);
    if (!rc.settings.ToPrinter && !rc.settings.ToFile && !rc.settings.quietReportOutput) rc.out->Write("\n\n\n\n");
    MoveTo(con, kAtBoxTop);
    for (const std::string* line : {&kBoxTop, &kBoxMiddle, &kBoxMiddle, &kBoxBottom}) {
      con.Direct(*line);
      con.Stream("\n");
    }
    MoveTo(con, kAtBelowBox);
    con.Direct(std::string(60, ' '));
    ShowMessage(rc, 21, 2, message);
    MoveTo(con, kAtBoxSecondLine);
    con.Stream("Files processed:");
    MoveTo(con, kAtBoxSecondFigure);
    con.Stream(Format("%4d\n\n\n", rc.FilesProcessed));
  }
  rc.out->Flush();
  CloseAndRestore(rc);
  EndRun(status);
}

void ReportUnreadable(RunContext& rc, const std::string& path) {
  FailAndGoOn(rc);
  if (!rc.unreadableNamed.insert(path).second) return;
  ErrorPrintf(rc, "vexo: %s: %s\n", path.c_str(), WhyNotReadable(path).c_str());
}

void NormalEndBox(RunContext& rc) {
  Console& con = rc.console;
  MoveTo(con, kAtBoxTop);
  con.Stream(kBoxTop + "\n");
  con.Stream(BoxLine("Files processed:") + "\n");
  con.Stream(BoxLine("Done.") + "\n");
  con.Stream(kBoxBottom + "\n");
  con.Stream(std::string(48, ' '));
  MoveTo(con, kAtBoxFirstFigure);
  con.Stream(Format("%4d\n\n\n", rc.FilesProcessed));
  if (!rc.settings.opt.quiet) con.Notice(Format("Files processed: %d", rc.FilesProcessed));
}

void OnBreak(RunContext& rc) {
  // From here on a further break is ignored: the platform's poll does not
  // run the handler again while it works.
  ReleaseRunMemory(rc);
  Console& con = rc.console;
  MoveTo(con, kAtBelowBox);
  if (!rc.settings.ToPrinter && !rc.settings.ToFile && !rc.settings.quietReportOutput) rc.out->Write("\n\n\n\n");
  MoveTo(con, kAtBoxTop);
  const std::string lines[] = {kBoxTop, BoxLine("User terminated"), BoxLine("Files processed:"), kBoxBottom};
  for (const std::string& line : lines) {
    con.Direct(line);
    con.Stream("\n");
  }
  MoveTo(con, kAtBelowBox);
  con.Direct(std::string(60, ' '));
  MoveTo(con, kAtBoxSecondFigure);
  con.Stream(Format("%4d\n\n\n", rc.FilesProcessed));
  con.Notice("User terminated");
  if (!rc.settings.opt.quiet) con.Notice(Format("Files processed: %d", rc.FilesProcessed));
  rc.out->Flush();
  CloseAndRestore(rc);
  EndRun(kStatusBreak);
}

}  // namespace vexo
