// Reading the program files of the tree chart: the statements that call,
// the procedure headings and the form references become call records.
#include "tree/collect.h"

#include <new>
#include <unordered_set>

#include "platform/files.h"
#include "platform/format.h"
#include "run/run_context.h"
#include "run/status.h"
#include "source/lines.h"
#include "source/statements.h"
#include "source/text.h"
#include "source/text_blocks.h"
#include "source/tokens.h"

namespace vexo {
namespace {

// The delimiter sets of the words of a statement (a line end ends a word too).
constexpr DelimiterSet kWordDelims{"(=: \t"};
constexpr DelimiterSet kNameDelims{" \t"};
constexpr DelimiterSet kDoDelims{" :=( +-\t"};
constexpr DelimiterSet kOnDelims{"()[]=: \t"};

std::string WithExtension(std::string_view name, const char* ext) {
  std::string s(name);
  if (!HasPoint(s)) s += ext;
  return s;
}

/// The words of the statement table the chart reads: a statement's first
/// word, and the words after SET, ON and DO.
constexpr StatementIndex kCommands([](const StatementWord& w) { return w.tree && w.after == After::Nothing; });
constexpr StatementIndex kSettings([](const StatementWord& w) { return w.tree && w.after == After::Set; });
constexpr StatementIndex kEvents([](const StatementWord& w) { return w.tree && w.after == After::On; });
constexpr StatementIndex kDoWords([](const StatementWord& w) { return w.tree && w.after == After::Do; });
static_assert(kCommands.Unambiguous() && kSettings.Unambiguous() && kEvents.Unambiguous() && kDoWords.Unambiguous());

/// The kind of the statement a word of the table begins.
std::optional<StatementKind> KindOf(const StatementIndex& index, std::string_view word) {
  const StatementWord* row = index.Find(word);
  if (row == nullptr) return std::nullopt;
  return row->kind;
}

/// The "Scanning:" status line for a file about to be read.
void ShowScanning(RunContext& rc, const std::string& name, int callsProcessed) {
  std::string base, ext;
  SplitName(UpperAscii(name), base, ext);
  // The name takes the 12 columns of an 8.3 name, cut to fit the box.
  std::string shown = FitInBox(Format("%8s%-4s", base.c_str(), ext.c_str()), 12);
  MoveTo(rc.console, kAtBoxSecondLine);
  ConsolePrintf(rc, "Scanning:   %s  %4d   Line:     ", shown.c_str(), callsProcessed);
}

/// The first word of a line from its first non-blank character, or none
/// when fewer than two characters remain there; `tokens` goes on after it.
std::optional<std::string> FirstWord(std::string_view line, Tokens& tokens) {
  size_t p = SkipBlanks(line);
  if (line.size() - p < 2) return std::nullopt;
  tokens = Tokens(line, p);
  std::optional<std::string_view> word = tokens.Next(kWordDelims);
  if (!word) return std::nullopt;
  return LowerAscii(*word);
}

/// One program file being read.
class FileReader {
 public:
  FileReader(RunContext& rc, TreeCollection& tc, std::string fileName)
      : rc_(rc),
        tc_(tc),
        fileName_(std::move(fileName)),
        fileId_(tc.calls.Intern(fileName_)),
        procId_(tc.calls.Intern(tc.CurrentProc)),
        entryOrigin_(tc.CurrentOrigin) {}

  void Read(InputFile& in) {
    std::string line;
    while (in.ReadLine(line, kLinePiece)) {
      ShowLine();
      if (!Statement(line, in)) break;
    }
    // The count always ends on its final figure.
    if (shown_ != lineNumber_) DrawLine();
  }
  int LineNumber() const { return lineNumber_; }
  int shown_ = 0;  // the line number last drawn
  bool NamedProcedureFile() const { return namedProcedureFile_; }

 private:
  void ShowLine() {
    ++lineNumber_;
    // The clock is read every 32 lines (every line when there is none).
    if ((!rc_.platform.clockMs || (lineNumber_ & 31) == 0) && ProgressDue(rc_)) DrawLine();
  }
  void DrawLine() {
    ConsolePrintf(rc_, "\b\b\b\b%4d", lineNumber_);
    shown_ = lineNumber_;
  }

  /// One line; false when the rest of the file is not to be read.
  bool Statement(std::string_view line, InputFile& in) {
    size_t p = SkipBlanks(line);
    if (line.size() - p < 2) return true;
    if (line[p] == '*' || line[p] == '@' || line[p] == '?') return true;
    Tokens tokens(line);
    std::optional<std::string> first = FirstWord(line, tokens);
    if (!first) return true;
    const std::string& t = *first;
    // "!command" runs one as RUN does.
    const std::optional<StatementKind> kind = t[0] == '!' ? StatementKind::Run : KindOf(kCommands, t);
    if (!kind) return true;
    switch (*kind) {
      case StatementKind::Text: return SkipTextBlock(in);
      case StatementKind::Procedure:
        if (auto name = tokens.Next(kNameDelims)) {
          tc_.CurrentProc = std::string(*name);
          procId_ = tc_.calls.Intern(tc_.CurrentProc);
        }
        if (!tc_.calls.IsRecordedCall(fileId_, procId_, CallList::kNoName)) {
          MakeRecord(CallKind::Procedure, tc_.CurrentProc, procId_);
        }
        break;
      case StatementKind::Run:
        if (auto name = tokens.Next(kNameDelims)) Call(CallKind::Run, *name);
        break;
      case StatementKind::Report: FormCall(tokens, CallKind::Report, ".frm"); break;
      case StatementKind::Label: FormCall(tokens, CallKind::Label, ".lbl"); break;
      case StatementKind::Set: SetStatement(tokens); break;
      case StatementKind::Do: {
        auto name = tokens.Next(kDoDelims);
        if (!name) return true;
        std::string callee = LowerAscii(*name);
        if (kDoWords.Find(callee)) return true;
        Call(CallKindOf(callee), callee);
        break;
      }
      case StatementKind::On: OnStatement(tokens); break;
      default: break;
    }
    return true;
  }

  static CallKind CallKindOf(std::string_view name) {
    return name.find('&') != std::string_view::npos ? CallKind::Macro : CallKind::Do;
  }

  /// Lines up to ENDTEXT are passed over; false when the file ends first.
  bool SkipTextBlock(InputFile& in) {
    std::string line;
    while (in.ReadLine(line, kLinePiece)) {
      ShowLine();
      Tokens tokens(line);
      std::optional<std::string> first = FirstWord(line, tokens);
      if (first && WordEndsText(*first)) return true;
    }
    return false;
  }

  void FormCall(Tokens& tokens, CallKind kind, const char* ext) {
    if (!tokens.Next(kNameDelims)) return;  // FORM
    if (auto name = tokens.Next(kNameDelims)) Call(kind, WithExtension(*name, ext));
  }

  void SetStatement(Tokens& tokens) {
    auto what = tokens.Next(kWordDelims);
    if (!what) return;
    const std::optional<StatementKind> setting = KindOf(kSettings, *what);
    if (setting == StatementKind::Procedure) {
      namedProcedureFile_ = true;
      tokens.Next(kNameDelims);  // TO
      auto name = tokens.Next(kNameDelims);
      if (!name) {
        tc_.ProcFileName.clear();
        return;
      }
      tc_.ProcFileName = WithExtension(*name, ".prg");
      try {
        if (tc_.allocationHook) tc_.allocationHook(true);
        tc_.ProcFileStack.push_back(tc_.ProcFileName);
      } catch (const std::bad_alloc&) {
        FatalExit(rc_, FatalKind::MessageBox, "Out of memory!\n", kStatusOutOfMemory);
      }
    } else if (setting == StatementKind::Format) {
      FormCall(tokens, CallKind::Format, ".fmt");
    }
  }

  void OnStatement(Tokens& tokens) {
    auto event = tokens.Next(kWordDelims);
    if (!event) return;
    CallOrigin origin;
    switch (KindOf(kEvents, *event).value_or(StatementKind::On)) {
      case StatementKind::Key: origin = CallOrigin::OnKey; break;
      case StatementKind::Selection: origin = CallOrigin::OnSelection; break;
      case StatementKind::Page: origin = CallOrigin::OnPage; break;
      case StatementKind::Error: origin = CallOrigin::OnError; break;
      case StatementKind::ReadError: origin = CallOrigin::OnReadError; break;
      default: return;
    }
    for (;;) {
      auto word = tokens.Next(kOnDelims);
      if (!word) return;
      if (SameName(*word, "do")) break;
    }
    auto name = tokens.Next(kWordDelims);
    if (!name) return;
    tc_.CurrentOrigin = origin;
    Call(CallKindOf(*name), *name);
    tc_.CurrentOrigin = entryOrigin_;
  }

  /// A call record, unless this procedure already calls the name.
  void Call(CallKind kind, std::string_view name) {
    const uint32_t callee = tc_.calls.Intern(name);
    if (tc_.calls.IsRecordedCall(fileId_, procId_, callee)) return;
    MakeRecord(kind, name, callee);
  }

  void MakeRecord(CallKind kind, std::string_view callee, uint32_t calleeId) {
    if (tc_.allocationHook) tc_.allocationHook(false);
    CallRecord r;
    r.kind = kind;
    r.origin = tc_.CurrentOrigin;
    r.file = UpperAscii(fileName_);
    r.proc = UpperAscii(tc_.CurrentProc);
    r.callee = UpperAscii(callee);
    if (!tc_.ProcFileName.empty()) r.procFile = UpperAscii(tc_.ProcFileName);
    tc_.calls.Append(std::move(r), procId_, fileId_, calleeId);
  }

  RunContext& rc_;
  TreeCollection& tc_;
  std::string fileName_;
  uint32_t fileId_;
  uint32_t procId_;  // tc_.CurrentProc's
  CallOrigin entryOrigin_;
  int lineNumber_ = 0;
  bool namedProcedureFile_ = false;
};

/// Reads the procedure files still on the stack, the last pushed first.  A
/// procedure file met again in the same round is counted but not read again:
/// procedure files that only name each other would otherwise be read for
/// ever.
void ReadProcedureFiles(RunContext& rc, TreeCollection& tc) {
  std::unordered_set<std::string> read;
  while (!tc.ProcFileStack.empty()) {
    std::string name = std::move(tc.ProcFileStack.back());
    tc.ProcFileStack.pop_back();
    ShowScanning(rc, name, tc.CallsProcessed);
    ++tc.CallsProcessed;
    if (read.insert(UpperAscii(name)).second) CollectCalls(rc, tc, name);
  }
}

}  // namespace

namespace {

/// CollectCalls for a program file's name, `recorded` when records stand in
/// it already.  False when the file cannot be opened.
bool CollectFile(RunContext& rc, TreeCollection& tc, const std::string& fileName, bool recorded) {
  tc.CurrentProc = fileName;
  if (recorded) return true;
  auto barren = tc.barrenFiles.find(fileName);
  if (barren != tc.barrenFiles.end()) {
    if (barren->second > 0) ConsolePrintf(rc, "\b\b\b\b%4d", barren->second);
    return true;
  }
  std::unique_ptr<InputFile> in = tc.disk.Open(fileName);
  if (!in) return false;
  size_t before = tc.calls.size();
  FileReader reader(rc, tc, fileName);
  reader.Read(*in);
  if (tc.calls.size() == before && !reader.NamedProcedureFile()) {
    tc.barrenFiles[fileName] = reader.LineNumber();
  }
  return true;
}

}  // namespace

void CollectCalls(RunContext& rc, TreeCollection& tc, const std::string& name) {
  std::string fileName = WithExtension(name, ".prg");
  CollectFile(rc, tc, fileName, tc.calls.FindCallByFile(fileName).has_value());
}

bool CollectProgramTree(RunContext& rc, TreeCollection& tc, const std::string& mainName) {
  try {
    ShowScanning(rc, mainName, tc.CallsProcessed);
    tc.CurrentOrigin = CallOrigin::Call;
    CollectCalls(rc, tc, mainName);
    if (tc.calls.empty()) {
      ShowMessage(rc, 22, 2, BoxText("No calls for ", mainName, "                       "),
                  Format("No calls for %s", mainName.c_str()));
      return false;
    }
    MoveTo(rc.console, kAtBoxSecondLine);

    for (const std::string& file : rc.config.Libraries()) {
      // A configured library makes the run behave as for a compiled dialect.
      rc.config.CompilerDialect = true;
      ShowScanning(rc, file, tc.CallsProcessed);
      ++tc.CallsProcessed;
      tc.CurrentOrigin = CallOrigin::Library;
      CollectCalls(rc, tc, file);
    }

    // Breadth-first over the list itself: every record's callee is read in
    // turn, which appends the records of the files it reaches behind it.
    // A record's callee is in capitals: one id, one text.  What the disk
    // said of it is kept by its id: whether its file failed to open (a
    // failure the disk lookups keep for the run), and whether the program
    // file the record is to name opens (-1 not yet asked).
    tc.CurrentOrigin = CallOrigin::Call;
    std::vector<int8_t> noFile, opens;
    for (size_t i = 0;; ++i) {
      ReadProcedureFiles(rc, tc);
      if (i >= tc.calls.size()) break;
      std::string callee = tc.calls[i].callee;
      ShowScanning(rc, callee, tc.CallsProcessed);
      ++tc.CallsProcessed;
      const uint32_t id = tc.calls.CalleeId(i);
      const uint32_t program = tc.calls.AsProgram(id);
      if (noFile.size() < tc.calls.Names()) {
        noFile.resize(tc.calls.Names(), 0);
        opens.resize(tc.calls.Names(), -1);
      }
      if (noFile[id]) {
        tc.CurrentProc = WithExtension(callee, ".prg");
      } else if (!CollectFile(rc, tc, WithExtension(callee, ".prg"), tc.calls.FirstOfFile(program).has_value())) {
        noFile[id] = 1;
      }
      std::string diskName = WithExtension(callee, ".PRG");
      if (opens[id] < 0) opens[id] = tc.disk.CanOpen(diskName) ? 1 : 0;
      if (opens[id] == 1) {
        tc.calls.SetOrigin(i, CallOrigin::Disk);
        tc.calls.SetCallee(i, diskName, program);
      }
      MoveTo(rc.console, kAtBoxSecondLine);
    }
  } catch (const std::bad_alloc&) {
    CursorPos at = rc.console.ReadCursor();
    ShowMessage(rc, at.row, at.col, "out of memory!\n");
    EndRun(kStatusOutOfMemory);
  }
  return true;
}

void MarkExternalCalls(CallList& calls) {
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].kind != CallKind::Do) continue;
    const std::string& callee = calls[i].callee;
    const uint32_t id = calls.CalleeId(i);
    if (!calls.FirstOfName(id)) {
      calls.SetKind(i, CallKind::External);
    } else if (!HasPoint(callee) && calls.FirstOfFile(calls.AsProgram(id))) {
      calls.SetCallee(i, callee + ".PRG", calls.AsProgram(id));
    }
  }
}

}  // namespace vexo
