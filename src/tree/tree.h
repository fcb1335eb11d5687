// The tree chart of calls (T run).
#pragma once
#include <string>
#include "report/paged_writer.h"

namespace vexo {

struct RunContext;
class CallList;

/// The whole tree chart run for the main program named as typed.
void TreeChartRun(RunContext& rc, PagedWriter& w, const std::string& mainName);

/// The prefix of a chart line at a level of 1 or more.
std::string TreeIndent(const RunContext& rc, int level);

/// Page break of the chart: with P, a form feed and the title once the page
/// is full.
void TreePageBreak(RunContext& rc, PagedWriter& w);

/// Writes the chart body of collected calls: the main program's line, the
/// calls depth-first and the "(End)" line.  Returns true when the chart was
/// shortened: a program whose calls were charted in full is then charted
/// again as its one line, labelled kTreeChartedAboveLabel.  That happens
/// from the first line past kTreeFullChartLines, or from the start with
/// `brief`.
bool WriteTreeChart(RunContext& rc, PagedWriter& w, const CallList& calls, const std::string& mainName,
                    bool brief = false);

/// The chart lines charted in full, unrolling every path.
constexpr size_t kTreeFullChartLines = 100000;
constexpr const char* kTreeChartedAboveLabel = " (Charted above)";
/// The console's note after a shortened chart.
constexpr const char* kTreeShortenedNote = "Chart shortened: a program charted once is not charted again";

/// The deepest path of calls the chart follows; a deeper chain is cut back
/// and marked with kTreeCutLabel.  After the first such cut, a call back into
/// a program or procedure already on the path is marked at once.
constexpr size_t kTreeMaxPath = 20;
/// What a line shows where the chart stops following a chain that goes on.
constexpr const char* kTreeCutLabel = "(Continues)";

}  // namespace vexo
