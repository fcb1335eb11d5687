// Telling which program lines access other files: the command table and the
// line classification behind the program file report.
#pragma once
#include <string_view>

namespace vexo {

struct RunContext;

/// What a program line references.  Every other value a classification can
/// give (0, 5, 8 to 12) means that the line references nothing.
enum ReferenceKind : int {
  kNoReference = 0,
  kDatabaseReference = 1,   // database or index
  kProgramReference = 2,    // program or procedure
  kReportReference = 3,     // report or screen format
  kOtherFileReference = 4,  // any other file
  kTextStart = 6,           // TEXT opens a block of literal text
  kTextEnd = 7,             // ENDTEXT closes it
};

/// The code of a command word in the command table (abbreviations of at
/// least four letters accepted, letter case ignored); 0 when the word is not
/// there or is empty.
int LookupCommand(std::string_view word);

/// True when `text` begins with `pattern`, white space in both passed over
/// and letter case ignored.  A pattern that is empty or only blanks matches
/// every text.
bool MatchIgnoringBlanks(std::string_view pattern, std::string_view text);

/// The ReferenceKind of one program line whose leading white space has been
/// removed.
int ClassifyLine(const RunContext& rc, std::string_view line);

}  // namespace vexo
