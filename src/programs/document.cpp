// The standard report on a program file: its heading comment and every line
// that accesses another file, with the line's number, in four sections.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/format.h"
#include "programs/classify.h"
#include "programs/programs.h"
#include "report/page.h"
#include "run/run_context.h"
#include "source/lines.h"
#include "source/statements.h"
#include "source/text.h"
#include "source/tokens.h"

namespace vexo {

namespace {

// The classes of the statement table's words that ClassifyLine treats
// specially.
constexpr int kOtherFileCommand = kProgramOtherFile;
constexpr int kSetCommand = kProgramSet;
constexpr int kDoCommand = kProgramDo;
constexpr int kLoopCommand = kProgramLoop;  // CASE, WHILE
constexpr int kUseCommand = kProgramUse;
constexpr int kAlternateCommand = kProgramAlternate;
constexpr int kFormatCommand = kProgramFormat;
constexpr int kOnCommand = kProgramOn;
static_assert(kProgramText == kTextStart && kProgramEndText == kTextEnd && kProgramIndexFile == kDatabaseReference &&
              kProgramProcedure == kProgramReference && kProgramForm == kReportReference);

// The delimiter sets with which the words of a line are taken.  A line end
// ends a word in every set.
constexpr DelimiterSet kFirstWordDelims{"(\\=: "};
constexpr DelimiterSet kOnSkipDelims{"(=: \t"};
constexpr DelimiterSet kOnWordDelims{"()[]=: \t"};
constexpr DelimiterSet kSetWordDelims{" "};
constexpr DelimiterSet kSettingDelims{"\t= \""};
constexpr DelimiterSet kNameDelims{". ("};

/// The words of a line, taken one after another, each with its own
/// delimiters: leading delimiters are passed over, the word runs up to the
/// next delimiter, and that delimiter is used up with the word.
class Words : public Tokens {
 public:
  using Tokens::Tokens;

  /// The next word; empty when the line has no more.
  std::string_view NextWord(const DelimiterSet& delims) { return Next(delims).value_or(std::string_view()); }
};

}  // namespace

namespace {

/// The words the report knows: one list for a line's first word, the
/// word after SET and the word after DO.
constexpr StatementIndex kCommands([](const StatementWord& w) { return w.programReport != 0; });
static_assert(kCommands.Unambiguous());

/// The class of the command a word (in any case) names, 0 for none.
int LookupWordCommand(std::string_view w) {
  const StatementWord* row = kCommands.Find(w);
  return row == nullptr ? 0 : row->programReport;
}

}  // namespace

int LookupCommand(std::string_view word) { return LookupWordCommand(word); }

bool MatchIgnoringBlanks(std::string_view pattern, std::string_view text) {
  size_t p = 0;
  size_t t = 0;
  for (;;) {
    p = SkipBlanks(pattern, p);
    t = SkipBlanks(text, t);
    if (p >= pattern.size()) return true;
    if (t >= text.size()) return false;
    if (LowerChar(pattern[p]) != LowerChar(text[t])) return false;
    ++p;
    ++t;
  }
}

namespace {

/// The configured file_open texts by the first character of each past
/// blanks (in small letters): a line is compared only with the texts that
/// begin as it does; a text of only blanks matches every line.  Made once
/// for a file.
class FileOpenFirsts {
 public:
  explicit FileOpenFirsts(const RunContext& rc) {
    for (const std::string& pattern : rc.config.FileOpenList) {
      size_t p = SkipBlanks(pattern);
      if (p >= pattern.size()) {
        all_ = true;
      } else {
        byFirst_[static_cast<unsigned char>(LowerChar(pattern[p]))].push_back(pattern);
      }
    }
  }
  /// True when the line begins with one of the texts.
  bool Matches(std::string_view line) const {
    if (all_) return true;
    size_t t = SkipBlanks(line);
    if (t >= line.size()) return false;
    const auto& texts = byFirst_[static_cast<unsigned char>(LowerChar(line[t]))];
    return std::any_of(texts.begin(), texts.end(),
                       [&](std::string_view pattern) { return MatchIgnoringBlanks(pattern, line); });
  }

 private:
  std::array<std::vector<std::string_view>, 256> byFirst_;
  bool all_ = false;
};

int Classify(std::string_view line, const FileOpenFirsts& firsts);

}  // namespace

int ClassifyLine(const RunContext& rc, std::string_view line) { return Classify(line, FileOpenFirsts(rc)); }

namespace {

int Classify(std::string_view line, const FileOpenFirsts& firsts) {
  if (firsts.Matches(line)) return kDatabaseReference;
  if (!line.empty() && line[0] == '!') return kOtherFileReference;

  Words words(line);
  auto firstWord = words.Next(kFirstWordDelims);
  if (!firstWord) return kNoReference;
  std::string_view first = *firstWord;

  const StatementWord* command = kCommands.Find(first);
  const int code = command == nullptr ? 0 : command->programReport;
  switch (code) {
    case kOnCommand:
      // ON ERROR DO ..., ON KEY LABEL F1 DO ...: a DO among the words after
      // the event names a program.
      words.Next(kOnSkipDelims);
      while (auto w = words.Next(kOnWordDelims)) {
        if (LookupWordCommand(*w) == kDoCommand) return kProgramReference;
      }
      return kNoReference;
    case kSetCommand: {
      int setting = LookupWordCommand(words.NextWord(kSetWordDelims));
      if (setting == kAlternateCommand) {
        std::string_view w = words.NextWord(kSettingDelims);
        if (IsAbbreviationOf(w, "on") || IsAbbreviationOf(w, "off")) return kNoReference;
        if (IsAbbreviationOf(w, "to")) {
          return words.Next(kSettingDelims) ? kOtherFileReference : kNoReference;
        }
        return kAlternateCommand;
      }
      if (setting == kFormatCommand) {
        words.Next(kSettingDelims);
        return words.Next(kSettingDelims) ? kReportReference : kNoReference;
      }
      return setting;
    }
    case kOtherFileCommand:
      if (command->kind == StatementKind::Save || command->kind == StatementKind::Restore) {
        std::string_view w = words.NextWord(kSettingDelims);
        return IsAbbreviationOf(w, "screen") ? kNoReference : kOtherFileReference;
      }
      return kOtherFileReference;
    case kDoCommand:
      return LookupWordCommand(words.NextWord(kNameDelims)) == kLoopCommand ? kNoReference : kProgramReference;
    case kUseCommand: return words.Next(kNameDelims) ? kDatabaseReference : kUseCommand;
    default: return code;
  }
}

}  // namespace

namespace {

/// A reference line: its number and where the line as read stands in the
/// text of all reference lines.
struct Reference {
  long number;
  size_t at;
  size_t size;
};

/// What the first pass keeps for the output: the lines that the heading
/// may come from and the lines of each section (their texts one after the
/// other in `text`).
struct ProgramReferences {
  std::vector<std::string> headingLines;
  std::string text;
  std::array<std::vector<Reference>, 4> sections;
};

constexpr size_t kHeadingLines = 10;

/// Reads the file once, as the report's passes would read it again and
/// again: lines are pieces of at most 254 bytes, each counted.
ProgramReferences CollectReferences(RunContext& rc) {
  ProgramReferences refs;
  if (!rc.input) return refs;
  InputFile& in = *rc.input;
  in.Rewind();
  long lineNumber = 0;
  std::string line;
  auto read = [&]() {
    if (!in.ReadLine(line, kLinePiece)) return false;
    ++lineNumber;
    if (refs.headingLines.size() < kHeadingLines) refs.headingLines.push_back(line);
    return true;
  };
  const FileOpenFirsts firsts(rc);
  while (read()) {
    std::string_view s = std::string_view(line).substr(SkipBlanks(line));
    if (s.size() < 2 || s[0] == '@' || s[0] == '*') continue;
    int kind = Classify(s, firsts);
    if (kind >= kDatabaseReference && kind <= kOtherFileReference) {
      refs.sections[static_cast<size_t>(kind - 1)].push_back(Reference{lineNumber, refs.text.size(), line.size()});
      refs.text += line;
    } else if (kind == kTextStart) {
      // The lines of a TEXT block are text, never references.
      while (read()) {
        std::string_view t = std::string_view(line).substr(SkipBlanks(line));
        if (Classify(t, firsts) == kTextEnd) break;
      }
    }
  }
  return refs;
}

/// The lines of one section, each with its number.
void PrintReferences(RunContext& rc, const std::vector<Reference>& section, std::string_view lines) {
  PageState& p = rc.page;
  if (section.empty()) {
    Emit(rc, "\n   **  none found  **\n");
    p.LineCount += 3;
    if (rc.ToPrinter) ProgramPageBreak(rc);
    return;
  }
  Emit(rc, "\n");
  p.LineCount += 1;
  if (rc.ToPrinter) ProgramPageBreak(rc);
  std::string row;
  std::string text;
  for (const Reference& ref : section) {
    std::string_view line = lines.substr(ref.at, ref.size);
    text.assign(line.substr(SkipBlanks(line)));
    WrapLine(rc, text);
    // "   %-4ld  " and the text, in one write.
    row.assign("   ");
    const size_t at = row.size();
    AppendDecimal(row, ref.number);
    if (row.size() - at < 4) row.append(4 - (row.size() - at), ' ');
    row += "  ";
    row += rc.LineBuffer;
    Emit(rc, row);
    if (rc.ToPrinter) ProgramPageBreak(rc);
  }
}

}  // namespace

std::vector<std::string> HeadingComment(const std::vector<std::string>& firstLines) {
  std::vector<std::string> heading;
  for (const std::string& line : firstLines) {
    std::string text = line.substr(SkipBlanks(line));
    if (text.size() < 2) continue;
    if (text[0] != '*') break;
    heading.push_back(std::move(text));
  }
  return heading;
}

std::vector<std::string> FirstLines(InputFile& in) {
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < kHeadingLines && in.ReadLine(line, kLinePiece)) lines.push_back(line);
  return lines;
}

void DocumentProgram(RunContext& rc) {
  PageState& p = rc.page;
  p.LineCount = 0;
  p.PageNumber = 1;
  ProgramReferences refs = CollectReferences(rc);

  PrintFileTitle(rc, FileTitle::Program);
  p.LineCount = 6;
  Emit(rc, "1. Program heading\n\n");
  p.LineCount += 2;

  p.TextWidth = p.PageWidth;
  p.WrapIndent = 0;
  for (std::string& text : HeadingComment(refs.headingLines)) {
    WrapLine(rc, text);
    Emit(rc, rc.LineBuffer);
  }

  // Continuation lines of a reference stand under its text.
  p.WrapIndent = 9;
  p.TextWidth = static_cast<int16_t>(p.PageWidth - 10);
  Emit(rc, "\nThis program accesses the following files (at the line # shown)\n");
  p.LineCount += 2;
  Emit(rc, "\n2. Databases and Indexes\n");
  p.LineCount += 2;
  PrintReferences(rc, refs.sections[0], refs.text);
  Emit(rc, "\n\n3. Programs and Procedures\n");
  p.LineCount += 3;
  PrintReferences(rc, refs.sections[1], refs.text);
  Emit(rc, "\n\n4. Reports and Screen Formats\n");
  p.LineCount += 3;
  PrintReferences(rc, refs.sections[2], refs.text);
  Emit(rc, "\n\n5. Other files\n");
  p.LineCount += 3;
  PrintReferences(rc, refs.sections[3], refs.text);

  Emit(rc, rc.ToPrinter ? "\f" : "\n\n\n");
  rc.out->Flush();
  rc.errors.Flush();
}

void ProgramPageBreak(RunContext& rc) { PageBreak(rc, PagedReport::Program); }

}  // namespace vexo
