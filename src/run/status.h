// The console status box, the one fatal way out of the run, the shared
// cleanup and the Ctrl-Break handling.
#pragma once
#include <string>
#include <string_view>

#include "run/run_context.h"

namespace vexo {

enum class FatalKind { Quiet = 0, MessageBox = 1 };

/// The places of the console's status area: the box from row 20, its two
/// text lines from column 2 with their figures at column 25 (the
/// reformat's line number at 35), and the line under the box.
struct ConsolePlace {
  int row;
  int col;
};
inline constexpr ConsolePlace kAtBoxTop{20, 0};
inline constexpr ConsolePlace kAtBoxFirstLine{21, 2};
inline constexpr ConsolePlace kAtBoxSecondLine{22, 2};
inline constexpr ConsolePlace kAtBoxFirstFigure{21, 25};
inline constexpr ConsolePlace kAtBoxSecondFigure{22, 25};
inline constexpr ConsolePlace kAtBoxLineNumber{22, 35};
inline constexpr ConsolePlace kAtBoxBottomRow{23, 0};
inline constexpr ConsolePlace kAtBelowBox{24, 0};
inline constexpr ConsolePlace kAtBelowBoxText{24, 2};

/// Places the console's cursor at a place of the status area.
inline void MoveTo(Console& console, ConsolePlace place) { console.SetCursor(place.row, place.col); }

/// Exit statuses of the run.
constexpr int kStatusOk = 0;
constexpr int kStatusOutOfMemory = 1;
constexpr int kStatusError = 2;
/// R with --check found a program the reformat would change.
constexpr int kStatusWouldChange = 1;
constexpr int kStatusBreak = 130;
/// The reader of the standard output went away; main ends by SIGPIPE.
constexpr int kStatusPipe = 141;

/// Places the cursor and writes a message through the console stream; where
/// no terminal is, the message becomes a plain line on standard error.
void ShowMessage(RunContext& rc, int row, int col, std::string_view text);
/// The same, with the full text for the notice (standard error without a
/// terminal) where the box shows `boxText`.
void ShowMessage(RunContext& rc, int row, int col, std::string_view boxText, std::string_view noticeText);

/// A name as the status box shows it in a field of `width` columns: cut,
/// with '~' as its last character, when it is longer, so that the box's
/// frame stays whole.  Reports and notices keep the whole name.
std::string FitInBox(std::string_view name, size_t width);
/// prefix + name + suffix as a line of the status box (44 columns from
/// column 2): as it is when it fits; else the suffix's trailing blanks go,
/// the name is cut with FitInBox and the line is padded to the width.
std::string BoxText(std::string_view prefix, std::string_view name, std::string_view suffix, size_t width = 44);

/// The empty status box at row 20, as drawn at start.
void DrawStatusBox(RunContext& rc);

/// The shared cleanup: releases the lists, flushes the report output (the
/// reformat's work file goes as the run unwinds to its top).
void ReleaseRunMemory(RunContext& rc);

/// The one way to end the run early: unwinds to the top with `status`.  It
/// is taken directly where nothing needs cleaning (an error found before
/// any output, an allocation that failed, a refused document); elsewhere
/// through FatalExit or the break handling, which clean up first.
[[noreturn]] inline void EndRun(int status) { throw RunEnd{status}; }

/// A failure after which the run goes on and ends with status 2: a program
/// file that could not be replaced, a tree chart's missing main program, a
/// report output that failed, a file of the set that could not be read.
inline void FailAndGoOn(RunContext& rc) { rc.exitStatus = kStatusError; }

/// A file a model run needs that could not be read: "vexo: PATH: reason"
/// on standard error (once for each path), and the run goes on to end
/// with status 2.
void ReportUnreadable(RunContext& rc, const std::string& path);

/// Ends the run: cleanup, the error box for the message-box kind, then
/// unwinding to the top with the status (2 unless given).
[[noreturn]] void FatalExit(RunContext& rc, FatalKind kind, std::string_view message, int status = kStatusError);

/// The normal end of the run: final box with "Files processed:" and "Done.".
void NormalEndBox(RunContext& rc);

/// The break handling: cleanup, the break box, unwinding with status 130.
/// A break while it works is ignored.
[[noreturn]] void OnBreak(RunContext& rc);

}  // namespace vexo
