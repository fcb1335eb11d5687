// The reformat of a program's text: the nesting of its control structures
// followed through the dialect's control words, every statement indented to
// its depth and its words recased.  One engine serves the listing (L), the
// reformatter (R), the reformat preview and the lines the site and the
// language server show; the reformat of a whole text in memory is a pure
// function of the text, the dialect's words and what the run carries from
// one program to the next.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "source/words.h"

namespace vexo {

/// The dialect's words as the reformat uses them; the lists belong to the
/// caller and outlive the reformat.
struct DialectWords {
  /// The control words with the nesting they open or close.
  const WordList* controlWords = nullptr;
  /// The keywords, sorted, and their index when one was built for them.
  const std::vector<WordEntry>* keywords = nullptr;
  const KeywordIndex* keywordIndex = nullptr;
  CaseStyle keywordCase = CaseStyle::Upper;
  CaseStyle variableCase = CaseStyle::Lower;
  /// The indentation step of one level.
  int tablength = 2;
  /// Whether `word` (any letter case) is a keyword or an abbreviation of one.
  bool IsKeyword(std::string_view word) const;
};

/// What the reformat of one program hands to the next in a run (the seed's
/// listing state that carries from file to file): a statement continued by
/// a ';' at the end of the last line, a string still open at its end.
struct ReformatCarry {
  bool continuationPending = false;
  char openQuote = 0;
};

/// The answers of FindControlWord.
constexpr int kPlainLine = -1;
constexpr int kNoteLine = 0;
constexpr int kControlLine = 1;
constexpr int kTextLine = 2;

/// Nesting deeper than this is written at this depth: no real program nests
/// so deep, and it keeps the indentation of a hostile file bounded.
constexpr int16_t kMaxIndentLevel = 64;

/// kTextLine when the statement's first four characters are "text" (any
/// case), kNoteLine for "note", kControlLine when an entry of the control word
/// list matches (it becomes `*current`), kPlainLine otherwise.  With an empty
/// control word list every statement is a plain line.
int FindControlWord(const WordList& words, std::string_view statement, const WordEntry** current);

/// True when `controlWord`, white space ignored, matches the start of `line`
/// (white space ignored, letter case ignored) and white space follows it in
/// the line; a '(' where the word goes on ends the match with no.
bool MatchControlWord(std::string_view controlWord, std::string_view line);

/// Recases the words of `text` in place up to its end or a line end: words
/// followed by '(' and keywords take the keyword case, other words the
/// variable case; quoted and bracketed strings and the text after "&&" keep
/// theirs.  A string still open at the end of the text stays open in
/// `openQuote` for the next text.
/// Returns true when an "&&" comment begins in the text.
bool RecaseLine(const DialectWords& words, char& openQuote, std::string& text);

/// True when the last character of the line that is not a control
/// character, DEL or above 127 is ';' (trailing blanks hide it).
bool EndsWithContinuation(std::string_view line);

/// Where a program's text ends (at its first Ctrl-Z, or at its end) and
/// whether its first line ends with CR LF: the new text's line end.
struct ProgramShape {
  size_t textEnd = 0;
  bool crlf = false;
};
ProgramShape ShapeOfProgram(std::string_view bytes);

/// The whole new text the reformatter makes of a program's bytes, in the
/// text's own line ends (those of its first line), the bytes from a Ctrl-Z
/// on as they are.  `carry` is read and left as the next program takes it.
std::string ReformatProgram(std::string_view bytes, const DialectWords& words, ReformatCarry& carry);

class ProgramLineSink;
/// The same, with `watch` told of the lines read and the nesting (its text
/// calls are not made: the text is the answer).
std::string ReformatProgram(std::string_view bytes, const DialectWords& words, ReformatCarry& carry,
                            ProgramLineSink& watch);

/// The longest text of one line ListProgramLines hands over; the rest of a
/// longer line is left out.
constexpr size_t kListedLineRoom = 65536;

/// One line of a program file as the listing indents and recases it.
struct ListedLine {
  int depth = 0;          // the nesting depth the listing indents it by
  std::string_view text;  // recased, without its leading blanks and line end (a TEXT block line as it stands)
  bool cut = false;       // longer than kListedLineRoom
};

/// Every line of the program file `in`, in order, as the listing indents and
/// recases it, without line numbers, page breaks or wrapping, from a fresh
/// start (nothing carried from another program).  Each line of the file is
/// one call of `each`, however long it is.
void ListProgramLines(InputFile& in, const DialectWords& words, const std::function<void(const ListedLine&)>& each);

// ---- the engine --------------------------------------------------------------

/// Where the engine's work goes.  The reformat writes text (Indent, Text);
/// the listing writes numbered lines (Statement, TextBlockLine); both tell
/// of their progress.  Every call does nothing unless overridden.
class ProgramLineSink {
 public:
  virtual ~ProgramLineSink() = default;
  /// The reformat: the indentation of `levels` levels before a statement.
  virtual void Indent(int16_t levels);
  /// The reformat: text of the new program, "\n" standing for its line end.
  virtual void Text(std::string_view text);
  /// The listing: a statement (recased where it is code) at nesting depth
  /// `level`, its source line number `lineNumber`; `empty` when nothing but
  /// its line end was left of it.
  virtual void Statement(std::string& statement, bool empty, int16_t level, long lineNumber);
  /// The listing: a line of a TEXT block, as it stands (a line wrapped is
  /// continued at depth `level`).
  virtual void TextBlockLine(std::string& line, int16_t level, long lineNumber);
  /// A source line was read (its number counts each 254-character piece).
  virtual void LineRead(long lineNumber);
  /// A line was written whole.
  virtual void LineDone();
  /// A control line changed the depth by `change` levels, or (`reset`) took
  /// it below nothing, where it starts again from 0.
  virtual void Nesting(long change, bool reset);
  /// The program's last line was read; `lastLineNumber` is its number.
  virtual void LinesDone(long lastLineNumber);
};

/// How the engine reads the program.
enum class LineReading {
  /// The listing's lines: pieces of at most 254 characters, each a line.
  Listing,
  /// The reformat's: every line whole, however long (read in pieces that
  /// keep memory flat), every byte kept, NUL bytes included.
  Reformat,
};

/// Every line of `in` (read as text, up to a Ctrl-Z) through the engine into
/// `sink`, starting at depth 0.
void RunProgramLines(InputFile& in, LineReading reading, const DialectWords& words, ReformatCarry& carry,
                     ProgramLineSink& sink);

}  // namespace vexo
