// The tree chart run: console status, collection, and the depth-first walk
// over the call list that draws the chart.
#include "tree/tree.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/format.h"
#include "report/page.h"
#include "run/run_context.h"
#include "run/status.h"
#include "tree/collect.h"

namespace vexo {

std::string TreeIndent(const RunContext& rc, int level) {
  const Configuration& cfg = rc.config;
  size_t tab = static_cast<size_t>(std::clamp<int>(cfg.tablength, 0, 18));
  std::string prefix;
  prefix.reserve(static_cast<size_t>(std::max(level, 1)) * (tab + 1));
  for (int i = 1; i < level; ++i) {
    prefix.append(tab, ' ');
    prefix += cfg.vertical_line;
  }
  prefix.append(tab, ' ');
  prefix += cfg.branch_line;
  return prefix;
}

void TreePageBreak(RunContext& rc, PagedWriter& w) { PageBreak(rc, w, PagedReport::Tree); }

namespace {

/// A chart line being built.  The names it shows are remembered, so that
/// turning its branch into an end branch never changes a name that holds the
/// branch character.
class ChartLine {
 public:
  bool empty() const { return text_.empty(); }
  const std::string& text() const { return text_; }
  void Append(std::string_view s) { text_ += s; }
  void Append(char c) { text_ += c; }
  void AppendKept(std::string_view s) {
    if (keptCount_ < kept_.size()) kept_[keptCount_++] = {text_.size(), text_.size() + s.size()};
    text_ += s;
  }
  /// The line as the report takes it: with --utf8 the names are users' text
  /// and the rest (marks, labels) VEXO's own.
  std::string ForReport(const PagedWriter& w) const {
    if (!w.utf8Users) return text_;
    std::string out;
    size_t at = 0;
    for (size_t k = 0; k < keptCount_; ++k) {
      size_t from = std::min(kept_[k].first, text_.size()), to = std::min(kept_[k].second, text_.size());
      if (from < at) continue;
      out += w.OwnText(std::string_view(text_).substr(at, from - at));
      out += w.UsersText(std::string_view(text_).substr(from, to - from));
      at = to;
    }
    out += w.OwnText(std::string_view(text_).substr(at));
    return out;
  }
  void DropLineEnd() {
    if (!text_.empty() && text_.back() == '\n') text_.pop_back();
  }
  /// The last branch character outside the names becomes the end branch.
  void MarkEndBranch(char branch, char endBranch) {
    for (size_t i = text_.size(); i-- > 0;) {
      if (text_[i] == branch && !IsKept(i)) {
        text_[i] = endBranch;
        return;
      }
    }
  }

 private:
  bool IsKept(size_t i) const {
    for (size_t k = 0; k < keptCount_; ++k) {
      if (i >= kept_[k].first && i < kept_[k].second) return true;
    }
    return false;
  }
  std::string text_;
  // A line shows at most a name, a procedure file's name and the cut label.
  std::array<std::pair<size_t, size_t>, 3> kept_{};
  size_t keptCount_ = 0;
};

const char* OnLabel(CallOrigin origin) {
  switch (origin) {
    case CallOrigin::OnKey: return "On Key";
    case CallOrigin::OnSelection: return "On Selection";
    case CallOrigin::OnPage: return "On Page";
    case CallOrigin::OnError: return "On Error";
    case CallOrigin::OnReadError: return "On Readerror";
    default: return nullptr;
  }
}

/// The label of a record that is not followed (anything but a DO call).
const char* CallLabel(const CallRecord& r) {
  switch (r.kind) {
    case CallKind::Format: return "Format";
    case CallKind::Label: return "Label";
    case CallKind::Report: return "Report";
    case CallKind::Procedure: return "Procedure";
    case CallKind::Run: return "Run";
    case CallKind::Macro: return "Macro";
    default: break;
  }
  if (const char* on = OnLabel(r.origin)) return on;
  if (r.kind == CallKind::External && r.origin != CallOrigin::Disk) return "External";
  return nullptr;
}

class TreeWalk {
 public:
  TreeWalk(RunContext& rc, PagedWriter& w, const CallList& calls, bool brief)
      : rc_(rc), w_(w), calls_(calls), brief_(brief), charted_(calls.size(), false) {}

  bool Shortened() const { return shortened_; }

  void Run(const std::string& mainName) {
    const Configuration& cfg = rc_.config;
    pending_.AppendKept(mainName);
    pending_.Append('\n');
    // The first page keeps a line of room (the main program's line counts
    // twice).
    w_.KeepRoom(1);
    for (;;) {
      if (path_.size() > kTreeMaxPath) {
        CutPath();
      } else if (Step()) {
        continue;  // the first call inside the called program comes next
      }
      if (AdvanceCall()) break;
    }
    pending_.MarkEndBranch(cfg.branch_line, cfg.endbranch_line);
    w_.EmitRaw(pending_.ForReport(w_));
    w_.Printf("%s (End)\n\n\n\n\n", mainName.c_str());
  }

 private:
  /// Charts the record at the current position.  True when the walk goes on
  /// with the record now current, without moving on.
  bool Step() {
    const Configuration& cfg = rc_.config;
    const CallRecord& rec = calls_[pos_];
    const bool isDo = rec.kind == CallKind::Do;
    if (isDo) path_.push_back({rec.number, kNoTarget});
    // A DO call stands on the level of the path it opens, any other record
    // one level below the program that holds it.  Any other record has the
    // horizontal mark; a DO call has it, with its label, only when an ON
    // command makes the call.
    const int level = static_cast<int>(path_.size()) + (isDo ? 0 : 1);
    const char* label = isDo ? OnLabel(rec.origin) : CallLabel(rec);
    ChartLine line = RecordLine(rec, level, label, !isDo || label != nullptr);

    if (previousLevel_ > level) pending_.MarkEndBranch(cfg.branch_line, cfg.endbranch_line);
    WritePending();
    pending_ = std::move(line);
    previousLevel_ = level;
    return isDo && FollowCall(rec);
  }

  /// The chart line of a record: its indent, the mark, the called name and
  /// the label.
  ChartLine RecordLine(const CallRecord& rec, int level, const char* label, bool marked) {
    ChartLine line;
    line.Append(Indent(level));
    if (marked) line.Append(rc_.config.horizontal_line);
    line.AppendKept(UpperAscii(rec.callee));
    if (label) {
      line.Append(" (");
      line.Append(label);
      line.Append(')');
    }
    line.Append('\n');
    return line;
  }

  /// The record that starts the program a DO call names: a procedure, else
  /// (compiled) a program of that name, else (interpreted, outside a
  /// procedure file) the program file.
  std::optional<size_t> FindCalled(const CallRecord& rec) const {
    const Configuration& cfg = rc_.config;
    const uint32_t callee = calls_.CalleeId(rec.number);
    std::optional<size_t> found = calls_.FirstOfProc(callee);
    if (!found && cfg.CompilerDialect) found = calls_.FirstOfName(callee);
    if (!found && !cfg.CompilerDialect && !rec.procFile) found = calls_.FirstOfFile(calls_.AsProgram(callee));
    return found;
  }

  /// A note after the name on the pending line: a blank, the horizontal mark
  /// and the text.
  void AppendNote(std::string_view text) {
    pending_.DropLineEnd();
    pending_.Append(' ');
    pending_.Append(rc_.config.horizontal_line);
    pending_.Append(text);
  }

  /// Follows the DO call just charted (on top of the path) into the program
  /// it calls, or notes why not and takes it off the path.  True when the
  /// walk goes on at the called program's first record.
  bool FollowCall(const CallRecord& rec) {
    std::optional<size_t> found = FindCalled(rec);
    if (!found) {
      AppendNote("(External\n");
      path_.pop_back();
      return false;
    }
    if (chainCut_ && OnPath(*found)) {
      // Once a chain has been cut at the depth limit, a ring is not unrolled
      // again: with several calls around a ring the chart would otherwise
      // grow with every level of every ring.
      MarkCut();
      path_.pop_back();
      return false;
    }
    path_.back().target = *found;
    const bool procedureFile = calls_[*found].kind == CallKind::Procedure;
    if (procedureFile) {
      AppendNote("(Procedure file: ");
      pending_.AppendKept(calls_[*found].file);
      pending_.Append(")\n");
    }
    // Past the bound (or from the start when brief), a program already
    // charted in full is one line: the chart then grows with the calls, not
    // with the paths through them.
    if ((brief_ || linesWritten_ >= kTreeFullChartLines) && charted_[*found]) {
      pending_.DropLineEnd();
      pending_.Append(kTreeChartedAboveLabel);
      pending_.Append('\n');
      shortened_ = true;
      path_.pop_back();
      return false;
    }
    pos_ = *found;
    return !procedureFile;
  }

  /// The path has grown past its limit, as a program that calls itself
  /// through others makes it: the line just charted shows that the chain
  /// goes on, the path is cut back by two calls, and the walk goes on after
  /// the call now on top of it, as when that call's records are done.
  void CutPath() {
    MarkCut();
    chainCut_ = true;
    path_.resize(path_.size() - 2);
    pos_ = *calls_.FindCallByNumber(path_.back().number);
    path_.pop_back();
  }

  /// The pending line shows that the chain goes on there.
  void MarkCut() {
    pending_.DropLineEnd();
    pending_.Append(' ');
    std::string label(1, rc_.config.horizontal_line);
    label += kTreeCutLabel;
    pending_.AppendKept(label);
    pending_.Append('\n');
  }

  /// True when a call on the path already led to this record.
  bool OnPath(size_t target) const {
    for (const PathEntry& e : path_) {
      if (e.target == target) return true;
    }
    return false;
  }

  /// Moves on to the next record of the current procedure, climbing back up
  /// the path when it has none.  True when the walk is done.
  bool AdvanceCall() {
    for (;;) {
      if (pos_ + 1 < calls_.size() && SameName(calls_[pos_ + 1].proc, calls_[pos_].proc)) {
        ++pos_;
        return false;
      }
      if (path_.empty()) return true;
      pos_ = *calls_.FindCallByNumber(path_.back().number);
      // The calls the path entry led to are all charted.
      if (path_.back().target != kNoTarget) charted_[path_.back().target] = true;
      path_.pop_back();
    }
  }

  const std::string& Indent(int level) {
    size_t at = static_cast<size_t>(level);
    if (indents_.size() <= at) indents_.resize(at + 1);
    if (indents_[at].empty()) indents_[at] = TreeIndent(rc_, level);
    return indents_[at];
  }

  void WritePending() {
    if (pending_.empty()) return;
    w_.EmitRaw(pending_.ForReport(w_));
    ++linesWritten_;
    TreePageBreak(rc_, w_);
  }

  RunContext& rc_;
  PagedWriter& w_;
  const CallList& calls_;
  static constexpr size_t kNoTarget = static_cast<size_t>(-1);
  struct PathEntry {
    uint32_t number;  // the DO record
    size_t target;    // where the walk went on from it
  };
  std::vector<PathEntry> path_;
  bool chainCut_ = false;  // a chain has been cut at the depth limit
  size_t pos_ = 0;
  ChartLine pending_;
  int previousLevel_ = 0;
  std::vector<std::string> indents_;  // the prefix of each level, once made
  bool brief_;
  bool shortened_ = false;
  size_t linesWritten_ = 0;
  std::vector<bool> charted_;  // by record: its calls were charted in full
};

const std::string kBoxTop = "\xDA" + std::string(46, '\xC4') + "\xBF";
const std::string kBoxBottom = "\xC0" + std::string(46, '\xC4') + "\xD9";

}  // namespace

bool WriteTreeChart(RunContext& rc, PagedWriter& w, const CallList& calls, const std::string& mainName, bool brief) {
  if (calls.empty()) return false;
  TreeWalk walk(rc, w, calls, brief);
  walk.Run(mainName);
  return walk.Shortened();
}

void TreeChartRun(RunContext& rc, PagedWriter& w, const std::string& mainName) {
  Console& con = rc.console;
  std::string dir, name;
  SplitPath(mainName, dir, name);
  TreeCollection tc(dir);
  std::unique_ptr<InputFile> in = tc.disk.Open(name);
  if (!in) {
    if (StampOfPath(mainName)) {
      // There, but not to be read: say so, and why.
      ShowMessage(rc, 21, 2, BoxText("", mainName, " cannot be read.            "),
                  Format("%s cannot be read.", mainName.c_str()));
      ErrorPrintf(rc, "vexo: %s: %s\n", mainName.c_str(), WhyNotReadable(mainName).c_str());
    } else {
      ShowMessage(rc, 21, 2, BoxText("", mainName, " not found.                 "),
                  Format("%s not found.", mainName.c_str()));
    }
    FailAndGoOn(rc);
    return;
  }
  FormatFileDate(rc.file, *in);
  in.reset();

  // The main program is named without its directory from here on, in upper
  // case; the programs it calls are looked for in its directory.
  std::string main = UpperAscii(name);
  MoveTo(con, kAtBoxFirstLine);
  ConsolePrintf(rc, "Tree:      %13s        ", FitInBox(main, 13).c_str());
  if (!CollectProgramTree(rc, tc, main)) return;

  MoveTo(con, kAtBoxFirstLine);
  con.Stream(std::string(45, ' '));
  MoveTo(con, kAtBoxSecondLine);
  con.Stream("Processing file tree...                      ");
  MarkExternalCalls(tc.calls);
  MoveTo(con, kAtBoxFirstLine);
  ConsolePrintf(rc, "Calls processed:          %4d", tc.CallsProcessed);
  MoveTo(con, kAtBoxSecondLine);
  con.Stream("Output in progress.                          ");

  MoveTo(con, kAtBelowBox);
  w.Emit("\n\n");
  rc.file.CurrentName = main;
  w.page.PageNumber = 1;
  PrintFileTitle(rc, w, FileTitle::Tree);
  bool shortened = WriteTreeChart(rc, w, tc.calls, main, rc.settings.opt.brief);

  MoveTo(con, kAtBoxTop);
  con.Stream(kBoxTop + "\n");
  con.Stream("\xB3" + std::string(46, ' ') + "\xB3\n");
  con.Stream("\xB3 Done." + std::string(40, ' ') + "\xB3\n");
  con.Stream(kBoxBottom);
  MoveTo(con, kAtBoxFirstLine);
  ConsolePrintf(rc, "Calls processed:          %4d\n\n\n", tc.CallsProcessed);
  if (!rc.settings.opt.quiet) con.Notice(Format("Calls processed: %d", tc.CallsProcessed));
  if (shortened) con.Notice(std::string("vexo: ") + kTreeShortenedNote);

  if (rc.settings.ToPrinter) w.Emit("\f");
  w.Flush();
  rc.errors.Flush();
}

}  // namespace vexo
