// The listing (L) and the reformatter (R) of program files: the line-level
// routines behind ListOrReformat and the replacement of a reformatted file.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "report/paged_writer.h"
#include "source/words.h"

namespace vexo {

struct RunContext;
struct FileEntry;
class InputFile;

/// The answers of FindControlWord.
constexpr int kPlainLine = -1;
constexpr int kNoteLine = 0;
constexpr int kControlLine = 1;
constexpr int kTextLine = 2;

/// One listing or reformat of a program file in progress.
/// Nesting deeper than this is written at this depth: no real program nests
/// so deep, and it keeps the indentation of a hostile file bounded.
constexpr int16_t kMaxIndentLevel = 64;
/// The narrowest wrapping width of a deeply nested listing line.
constexpr long long kMinTextWidth = 20;

struct Listing {
  /// `w` is the report's writer; a listing that writes no report has none
  /// and keeps its own page state.
  Listing(RunContext& r, PagedWriter* w);
  RunContext& rc;
  PagedWriter* w;
  PageState ownPage;
  PageState& page;
  /// The R run: text goes to `work` instead of the report.
  bool reformat;
  /// The number of the source line last read (each piece of at most 254
  /// characters counts as a line).
  long ListingLineNumber = 0;
  /// Whether the line being written ended with a line end.
  bool lineEnded = true;
  /// The R run: the line being written goes on after the piece read.
  bool lineGoesOn = false;
  /// Kept from line to line: the indentation piece, the line number text.
  std::string indentChunk;
  std::string numberText;
  /// The text width the nesting asks for; the page's TextWidth follows it but
  /// never drops below kMinTextWidth.
  long long textWidth = 0;
  /// The control word FindControlWord matched last.
  const WordEntry* current = nullptr;
  /// The R run's output; "\n" stands for the file's line end.
  std::function<void(std::string_view)> work;
  /// The R run reads a long line in pieces: after the first piece is
  /// written, this writes the rest of the line (recased or as it stands;
  /// leading blanks skipped while nothing of the statement was written).
  /// Does nothing when the line was read whole.
  std::function<void(bool recase, bool skipBlanks)> restOfLine;
  /// Lines handed to a caller (ListProgramLines): written as the
  /// reformatter writes them, but the indentation is only counted
  /// (`depth`), and nothing goes to the console.
  bool captured = false;
  int depth = 0;
};

/// kTextLine when the statement's first four characters are "text" (any
/// case), kNoteLine for "note", kControlLine when an entry of the control word
/// list matches (it becomes `*current`), kPlainLine otherwise.  With an empty
/// control word list every statement is a plain line.
int FindControlWord(const RunContext& rc, std::string_view statement, const WordEntry** current);

/// True when `controlWord`, white space ignored, matches the start of `line`
/// (white space ignored, letter case ignored) and white space follows it in
/// the line; a '(' where the word goes on ends the match with no.
bool MatchControlWord(std::string_view controlWord, std::string_view line);

/// Recases the words of `text` in place up to its end or a line end: words
/// followed by '(' and keywords take the keyword case, other words the
/// variable case; quoted and bracketed strings and the text after "&&" keep
/// theirs.  A string still open at the end of the text stays open in
/// rc.OpenQuote for the next text.
/// Returns true when an "&&" comment begins in the text.
bool RecaseLine(RunContext& rc, std::string& text);

/// True when the last character of the line that is not a control
/// character, DEL or above 127 is ';' (trailing blanks hide it).
bool EndsWithContinuation(std::string_view line);

/// Writes one statement (a line without its leading white space) at the
/// current depth: with its line number in the L run, recased.
void WriteCodeLine(Listing& l, std::string statement);
/// The same without recasing (comment lines).
void WriteCommentLine(Listing& l, std::string statement);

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
/// recases it, without line numbers, page breaks or wrapping; nothing is
/// written to the report or the console.  Each line of the file is one call
/// of `each`, however long it is.
void ListProgramLines(RunContext& rc, InputFile& in, const std::function<void(const ListedLine&)>& each);

/// The whole new text the reformatter makes of a program file's bytes, in
/// the file's own line ends, the bytes from a Ctrl-Z on as they are.  The
/// run's words, cases and the state a reformat carries from one file to the
/// next (an open string, a pending continuation) come from `rc`.  Nothing is
/// written anywhere.
std::string ReformattedText(RunContext& rc, std::string_view bytes);

/// The name of the backup of a program file: its directory and base as on
/// disk, with ".BAK" in the letter case of the file's own extension.
std::string BackupPath(const FileEntry& entry);

/// The file system steps of the replacement; tests make one of them fail.
struct ReplaceSteps {
  std::function<int(const char*)> unlink;
  std::function<int(const char*, const char*)> rename;
  /// A second name for a file, not following a link.
  std::function<int(const char*, const char*)> link;
  static ReplaceSteps System();
};

/// ReplaceWithReformatted with the given steps.
void ReplaceWithReformatted(RunContext& rc, const ReplaceSteps& steps);
/// FinishReformats with the given steps.
void FinishReformats(RunContext& rc, const ReplaceSteps& steps);
/// Makes room for the work file at `path`: a stale regular file of the name
/// is removed; false, with `why`, when another run holds it locked.
/// `nameFree`, when given, tells whether nothing stands at the name now.
bool ClearWorkFileName(const std::string& path, std::string& why, bool* nameFree = nullptr);

}  // namespace vexo
