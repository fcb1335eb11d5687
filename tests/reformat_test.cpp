// The reformatter (R run) and the replacement of a program file by its
// reformatted text: indentation, recasing, the bytes it must keep, and the
// failures that must leave the original file as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <vector>

#include "listing_support.h"
#include "platform/brk.h"
#include "run/status.h"

namespace vexo {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Runs the reformatter on small programs and compares the bytes left in the program, its backup
// and the directory. ListOrReformat makes the new text; ReplaceWithReformatted then puts it in
// place, or queues it in the session when its work file has no name yet, and FinishReformats
// replaces the queued programs. The session also carries an open string or statement into the next
// program, so tests with several programs reset it. Failure tests replace or hinder single steps,
// and whole runs wrap a report routine to interfere between two programs.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Sorted because a directory is read in no fixed order; subdirectories are named but not entered.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each piece keeps its line end, so the pieces joined give the text again. An empty text has no
// lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    // A last line without a line end runs to the last byte: in "a\nb" the second line starts at 2,
    // end becomes 2, the length is 1, and the next start of 3 ends the loop.
    if (end == std::string::npos) end = text.size() - 1;
    lines.push_back(text.substr(from, end - from + 1));
    from = end + 1;
  }
  return lines;
}

// The line must hold something besides blanks and tabs, or substr throws; a line end is enough.
std::string WithoutLeadingBlanks(const std::string& line) { return line.substr(line.find_first_not_of(" \t")); }

class ReformatTest : public ProgramFileTest {};

TEST_F(ReformatTest, IfExampleByteForByte) {
  // After this call words keep their letter case, so only the indentation can differ; without it
  // other tests expect X to become x.
  NoChange();
  EXPECT_EQ(Reformat("IF X\n? X\nENDIF\n"), "IF X\n  ? X\nENDIF\n");
  // The backup holds the text as it was before the reformat, not the new one.
  EXPECT_EQ(dir.Read("MAIN.BAK"), "IF X\n? X\nENDIF\n");
  EXPECT_FALSE(Exists(dir / "VEXO.$$$"));
  EXPECT_EQ(rc.exitStatus, 0);
  EXPECT_EQ(run.Report(), "");  // no title, no line numbers in the report
}

// The reformat of one program as a function of its text, the dialect's
// words and what the program before it left open; the R run writes the same
// bytes into the program file.
TEST_F(ReformatTest, ProgramTextInMemoryAsTheRunWritesIt) {
  const std::string text =
      "procedure Main\r\n  do while .t.\r\nif Total > 10\r\n? \"Big\" , Total ;\r\n+ 1\r\nelse\r\n"
      "* Keep This\r\n   store 0 to Total && Reset It\r\nendif\r\nenddo\r\nreturn ;\r\n\x1aTail Bytes";
  const std::string want =
      "PROCEDURE main\r\nDO WHILE .t.\r\n  IF total > 10\r\n    ? \"Big\" , total ;\r\n    + 1\r\n  ELSE\r\n"
      "    * Keep This\r\n    STORE 0 TO total && Reset It\r\n  ENDIF\r\nENDDO\r\nRETURN ;\r\n\x1aTail Bytes";
  const DialectWords words = ReformatWords(rc.config);
  // Starts with no string and no statement open; the calls below share it on purpose, each reading
  // what the one before left.
  ReformatCarry carry;
  EXPECT_EQ(ReformatProgram(text, words, carry), want);
  // Its last statement goes on: the next program's first line continues it
  // and opens no block.
  EXPECT_TRUE(carry.continuationPending);
  // The first line is recased but counts as a continuation, so x stays at depth 0. It has no
  // semicolon, so the statement ends there and the same text opens a block in the next call.
  EXPECT_EQ(ReformatProgram("if a\nx\n", words, carry), "IF a\nx\n");
  EXPECT_FALSE(carry.continuationPending);
  EXPECT_EQ(ReformatProgram("if a\nx\n", words, carry), "IF a\n  x\n");
  // A string left open at the end of the text (a string ends at a line
  // end) carries too.
  EXPECT_EQ(ReformatProgram("? 'Open", words, carry), "? 'Open");
  // The carry keeps the quote character that began the string. In the next text everything up to
  // that character is string, so Still keeps its capital while Name becomes name.
  EXPECT_EQ(carry.openQuote, '\'');
  EXPECT_EQ(ReformatProgram("Still' + Name\n", words, carry), "Still' + name\n");
  EXPECT_EQ(carry.openQuote, 0);

  // The run has a carry of its own in the session, cleared here so that it starts like the
  // in-memory one did.
  session.carry = ReformatCarry{};
  EXPECT_EQ(Reformat(text, "A.PRG"), want);
  EXPECT_EQ(dir.Read("A.BAK"), text);
  EXPECT_TRUE(session.carry.continuationPending);
  EXPECT_EQ(Reformat("if a\nx\n", "B.PRG"), "IF a\nx\n");
}

// CASE and OTHERWISE stand one level inside DO CASE and their statements one further: CASE A gets
// 2 blanks, the X below it 4. An ENDIF with nothing open leaves the depth at 0, while a lone ELSE
// still indents what follows. A line of blanks is cut to the indentation of its depth, and blanks
// after the last line end vanish.
TEST_F(ReformatTest, Structures) {
  NoChange();
  struct Case {
    const char* what;
    const char* in;
    const char* want;
  } cases[] = {
      {"ENDIF without IF stays at depth 0", "ENDIF\nX = 1\nIF A\nY\nENDIF\n", "ENDIF\nX = 1\nIF A\n  Y\nENDIF\n"},
      {"ELSE at depth 0", "ELSE\nX\n", "ELSE\n  X\n"},
      {"continuation line is not a control word", "IF A\nX = 1 + ;\nENDIF\nENDIF\nZ\n",
       "IF A\n  X = 1 + ;\n  ENDIF\nENDIF\nZ\n"},
      {"blank after the semicolon hides it", "IF A\nX = 1 + ; \nENDIF\nZ\n", "IF A\n  X = 1 + ; \nENDIF\nZ\n"},
      {"? and @ lines continue too", "IF A\n? 'a', ;\nENDIF\n@ 1,2 SAY 'x'\nENDIF\n",
       "IF A\n  ? 'a', ;\n  ENDIF\n  @ 1,2 SAY 'x'\nENDIF\n"},
      {"text block kept as it stands", "IF A\n   TEXT\n  Keep  this\nif not\n   ENDTEXT\nENDIF\n",
       "IF A\n  TEXT\n  Keep  this\nif not\n  ENDTEXT\nENDIF\n"},
      {"TEXTURE = 1 starts a text block", "TEXTURE = 1\nIF A\nendtext\nIF B\nX\nENDIF\n",
       "TEXTURE = 1\nIF A\nendtext\nIF B\n  X\nENDIF\n"},
      {"text block up to the end of the file", "TEXT\n  a\n  b", "TEXT\n  a\n  b"},
      {"empty lines inside a block", "IF A\n\n \t \nENDIF\n", "IF A\n  \n  \nENDIF\n"},
      {"comment lines", "IF A\n* note\n   NOTE more\n&& x\nENDIF\n", "IF A\n  * note\n  NOTE more\n  && x\nENDIF\n"},
      {"case levels", "DO CASE\nCASE A\nX\nOTHERWISE\nY\nENDCASE\n",
       "DO CASE\n  CASE A\n    X\n  OTHERWISE\n    Y\nENDCASE\n"},
      {"leading tabs go", "\t\tX = 1\n  \tIF A\n\t\tB\n ENDIF\n", "X = 1\nIF A\n  B\nENDIF\n"},
      {"last line without a line end", "IF A\nX", "IF A\n  X"},
      {"white space at the end of the file", "X\n   ", "X\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Without the reset, a case whose predecessor ended in a semicolon would have its first line
    // read as a continuation.
    session.carry.continuationPending = false;
    std::string name = "T" + std::to_string(n++) + ".PRG";
    EXPECT_EQ(Reformat(c.in, name), c.want) << c.what;
    // A file the reformat leaves as it is keeps its name and gets no backup.
    if (std::string(c.want) == c.in) {
      // The counter was raised when the name was made, so n - 1 is the number of this case.
      EXPECT_FALSE(Exists(dir / ("T" + std::to_string(n - 1) + ".BAK"))) << c.what;
    } else {
      EXPECT_EQ(dir.Read("T" + std::to_string(n - 1) + ".BAK"), c.in) << c.what;
    }
  }
  EXPECT_EQ(rc.exitStatus, 0);
}

// Known words and the function name before a parenthesis go to upper case, and other names stay
// lower. Index shows the limits: recased as a word, kept between brackets.
TEST_F(ReformatTest, RecasingOutsideStringsAndComments) {
  EXPECT_EQ(Reformat("use customer index custname\n"
                     "x = myfunc(x) + 'Use It' + [Index] && Use This\n"),
            "USE customer INDEX custname\n"
            "x = MYFUNC(x) + 'Use It' + [Index] && Use This\n");
}

/// A program with every kind of line, in the letter case of a hurried user.
const char* const kSample =
    "* MAIN.PRG  Customer Menu\n"
    "  NOTE Written For The Test\n"
    "use Customer index CustName\n"
    "Do While .T.\n"
    "   @ 1,2 Say \"Choice:\" Get nChoice\n"
    "Read\n"
    "  IF nChoice = 1   && Add A Customer\n"
    "     Do AddCust\n"
    "  Else\n"
    "     x = MyFunc(nChoice) + [Bracket Text] + 'Single Quoted'\n"
    "\n"
    "  EndIf\n"
    " text\n"
    "   Plain Text, Kept As Is\n"
    "    if this were code\n"
    " endtext\n"
    "  Total = Total + ;\n"
    "        Amount\n"
    "EndDo\n"
    "Return\n";

// The output of the first pass is the input of the second, so a rule that disagrees with its own
// result shows up here. The second pass changes nothing and therefore makes no backup.
TEST_F(ReformatTest, ReformattingTwiceChangesNothing) {
  std::string once = Reformat(kSample, "ONCE.PRG");
  EXPECT_NE(once, kSample);
  std::string twice = Reformat(once, "TWICE.PRG");
  EXPECT_EQ(twice, once);
  EXPECT_FALSE(Exists(dir / "TWICE.BAK"));
  EXPECT_EQ(rc.exitStatus, 0);
}

TEST_F(ReformatTest, OnlyLeadingWhiteSpaceAndWordCaseChange) {
  std::string out = Reformat(kSample);
  std::vector<std::string> before = SplitLines(kSample), after = SplitLines(out);
  // Must stop the test when it fails, as the loop uses one index for both lists.
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == "\n") {
      // An empty line may gain indentation only, so its first character that is no blank must be
      // the line end. Skipping it here also spares it the search for strings below.
      EXPECT_EQ(after[i].find_first_not_of(' '), after[i].size() - 1) << i;
      continue;
    }
    std::string a = WithoutLeadingBlanks(before[i]), b = WithoutLeadingBlanks(after[i]);
    EXPECT_EQ(LowerAscii(a), LowerAscii(b)) << "line " << i + 1;
    // Comment lines keep every byte after their indentation, the lines of
    // the text block every byte.
    if (a[0] == '*' || i == 1) {
      EXPECT_EQ(a, b);
    }
    // Counted from 0, these are the two lines between text and endtext; the second begins with if,
    // which must not be taken as code.
    if (i == 13 || i == 14) {
      EXPECT_EQ(before[i], after[i]);
    }
    // Strings and the text after && keep their bytes.
    for (size_t p = 0; p < a.size(); ++p) {
      // An opening bracket is closed by its counterpart, a quote by itself. Any other character is
      // skipped unless it begins &&.
      char close = a[p] == '[' ? ']' : a[p];
      if (close != '"' && close != '\'' && close != ']' && !(a[p] == '&' && a[p + 1] == '&')) continue;
      // A comment after && runs to the end of the line. For a string, the piece compared takes in
      // the opening character but not the closing one.
      size_t end = a[p] == '&' ? a.size() : a.find(close, p + 1);
      ASSERT_NE(end, std::string::npos);
      std::string piece = a.substr(p, end - p);
      EXPECT_NE(b.find(piece), std::string::npos) << piece;
      // The loop's own step then passes the closing character, which would otherwise be taken as
      // the start of another string.
      p = end;
    }
  }
}

TEST_F(ReformatTest, PropertiesHoldForGeneratedPrograms) {
  // Programs made of random lines: control words, strings, comments, text
  // blocks, continuations and blank lines, in random case and indentation.
  const char* const pieces[] = {"if a",
                                "else",
                                "endif",
                                "do while .t.",
                                "enddo",
                                "do case",
                                "case x = 1",
                                "otherwise",
                                "endcase",
                                "text",
                                "endtext",
                                "note a Note",
                                "* a Comment",
                                "use Cust index CustName",
                                "x = myFunc(y) + 'Str ing' + [Br'acket]",
                                "? \"Say \" + Name && Trailing Comment",
                                "total = total + ;",
                                "",
                                "@ 1,2 say 'x'",
                                "store 1 to Count",
                                "y = \"open string"};
  const char* const blanks[] = {"", " ", "   ", "\t", " \t "};
  // A fixed seed gives the same 60 programs in every run, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    // The unsigned arithmetic wraps by definition, and the upper bits are used because the low
    // bits of such a generator repeat after short periods. The argument must not be 0.
    return (seed >> 16) % n;
  };
  for (int file = 0; file < 60; ++file) {
    std::string text;
    int lines = 1 + static_cast<int>(next(40));
    for (int i = 0; i < lines; ++i) {
      std::string line = pieces[next(sizeof pieces / sizeof *pieces)];
      for (char& c : line) {
        // About one character in three is given a case at random, and the rest keep theirs.
        if (next(3) == 0) c = next(2) ? UpperChar(c) : LowerChar(c);
      }
      text += blanks[next(5)] + line + "\n";
    }
    // Pieces such as the open string or the trailing semicolon can leave something open at the end
    // of a program. Both passes need the same empty start, or the second would read its first line
    // differently and the comparison would mean nothing.
    session.carry.continuationPending = false;
    session.carry.openQuote = 0;
    std::string name = "G" + std::to_string(file);
    std::string once = Reformat(text, name + "A.PRG");
    session.carry.continuationPending = false;
    session.carry.openQuote = 0;
    EXPECT_EQ(Reformat(once, name + "B.PRG"), once) << text;
    EXPECT_FALSE(Exists(dir / (name + "B.BAK")));
    std::vector<std::string> a = SplitLines(text), b = SplitLines(once);
    ASSERT_EQ(a.size(), b.size()) << text;
    for (size_t i = 0; i < a.size(); ++i) {
      // The smaller of the two values keeps the start inside the line, so substr cannot throw on a
      // line of nothing but blanks.
      auto stripped = [](const std::string& l) { return LowerAscii(l.substr(std::min(l.size(), SkipBlanks(l)))); };
      EXPECT_EQ(stripped(a[i]), stripped(b[i])) << text;
    }
  }
  EXPECT_EQ(rc.exitStatus, 0) << run.err.Text();
}

TEST_F(ReformatTest, KeepsCrLfPermissionsAndBytesAfterCtrlZ) {
  std::string lf = Reformat(kSample, "LF.PRG");
  std::string crlf;
  // The expected text is the LF result with each line end replaced, so the test asks that CR LF
  // change nothing else.
  for (char c : std::string(kSample)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string want;
  for (char c : lf) want += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // A Ctrl-Z ends the text; what follows it is carried over unchanged.
  crlf +=
      "\x1a"
      "Use Junk\r\n";
  want +=
      "\x1a"
      "Use Junk\r\n";
  // The steps are called one by one here because the permissions have to be set after the program
  // is written and before it is reformatted.
  rc.settings.mode = RunMode::Reformat;
  Program("CRLF.PRG", crlf);
  ASSERT_EQ(::chmod((dir / "CRLF.PRG").c_str(), 0640), 0);
  ListOrReformat(rc, run.w, session);
  ReplaceWithReformatted(rc, session);
  EXPECT_EQ(dir.Read("CRLF.PRG"), want);
  EXPECT_EQ(dir.Read("CRLF.BAK"), crlf);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "CRLF.PRG").c_str(), &st), 0);
  // The mask drops the file type bits. The mode 0640 has to be carried over to the new file that
  // takes the program's name.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ReformatTest, LongLinesAndNulBytesAreKeptWhole) {
  // A line of 300 characters, with a string across the 254th character and
  // a comment at its end, stays one line: only word case changes.
  std::string longLine = "IF x = '" + std::string(280, 'A') + "' && Keep Me\n";
  // The suffix keeps the NUL inside the literal. Words on both sides of it are still recased, and
  // the line is indented as the body of the long IF.
  std::string text = longLine + "Use A\0B\n"s + "ENDIF\n";
  std::string want = longLine + "  USE a\0b\n"s + "ENDIF\n";
  EXPECT_EQ(Reformat(text), want);
  // Each piece of at most 254 characters counts as a line: the long line is
  // lines 1 and 2, and the console shows 4 for the last.
  EXPECT_NE(run.console.StreamLog().find("    2\b\b\b\b\b"), std::string::npos);
  EXPECT_NE(run.console.StreamLog().find("    4\b\b\b\b\b"), std::string::npos);
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Forty thousand times four characters are 160000 bytes, more than two pieces. In the continuation
// case the semicolon comes only after 120000 bytes, yet it must still make the next ENDIF a
// continuation that closes nothing, so y stays one level deep.
TEST_F(ReformatTest, LinesLongerThanAPieceReformatAsIfWhole) {
  // Each line runs over several 64 KB pieces of the reader.
  struct Case {
    const char* what;
    std::string in, want;
  } cases[] = {
      {"words across the cuts", "   use " + Repeat("ABC ", 40000) + "\nX\n", "USE " + Repeat("abc ", 40000) + "\nx\n"},
      {"comment begun in the first piece", "X = 1 && " + Repeat("ABC ", 40000) + "\n",
       "x = 1 && " + Repeat("ABC ", 40000) + "\n"},
      {"string open across the cuts", "? '" + Repeat("ABC ", 40000) + "' + ABC\n",
       "? '" + Repeat("ABC ", 40000) + "' + abc\n"},
      {"continuation at the end of a long line", "IF A\nX = " + Repeat("B + ", 30000) + ";\nENDIF\nY\n",
       "IF a\n  x = " + Repeat("b + ", 30000) + ";\n  ENDIF\n  y\n"},
      {"leading blanks longer than a piece", std::string(100000, ' ') + "USE A\n", "USE a\n"},
      {"one word longer than a piece", std::string(200000, 'X') + "\n", std::string(200000, 'x') + "\n"},
      {"CR LF line ends", "USE " + Repeat("A ", 40000) + "\r\nX\r\n", "USE " + Repeat("a ", 40000) + "\r\nx\r\n"},
      {"text block line kept as it stands", "TEXT\n" + Repeat("Ab ", 30000) + "\nENDTEXT\n",
       "TEXT\n" + Repeat("Ab ", 30000) + "\nENDTEXT\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    session.carry.continuationPending = false;
    session.carry.openQuote = 0;
    std::string name = "LONG" + std::to_string(n++) + ".PRG";
    // A plain truth check, since EXPECT_EQ would print both long texts on a failure.
    EXPECT_TRUE(Reformat(c.in, name) == c.want) << c.what;
  }
  EXPECT_EQ(rc.exitStatus, 0) << run.err.Text();
}

TEST_F(ReformatTest, PrinterFlagIsClearedForTheRestOfTheRun) {
  rc.settings.ToPrinter = true;
  std::string out = Reformat("IF A\nX\nENDIF\n");
  EXPECT_FALSE(rc.settings.ToPrinter);
  // Any page break sent during the reformat would end up in the program's own text.
  EXPECT_EQ(out.find('\f'), std::string::npos);
  EXPECT_EQ(run.Report(), "");
}

TEST_F(ReformatTest, StaleWorkFileIsReplaced) {
  // No one holds this file, so it must neither stop the run nor leave any of its text in the
  // program.
  dir.Write("VEXO.$$$", "stale");
  EXPECT_EQ(Reformat("X\n"), "x\n");
  EXPECT_EQ(dir.Read("MAIN.BAK"), "X\n");
  EXPECT_FALSE(Exists(dir / "VEXO.$$$"));
  EXPECT_EQ(rc.exitStatus, 0);
}

// New texts that wait for their batch: a file left at the work file's name
// meanwhile is made room for; when the file system's flush fails, each
// file's own flush decides which texts replace their programs.
TEST_F(ReformatTest, WaitingTextsNamedAndFlushed) {
  run.platform.unnamedWorkFiles = true;
  rc.settings.mode = RunMode::Reformat;
  Program("A.PRG", "X\n");
  ListOrReformat(rc, run.w, session);
  // Where the file system has no unnamed files the work file gets a name at once and no text
  // waits, so there is nothing to test.
  if (!session.workFileUnnamed) GTEST_SKIP() << "no unnamed files on this file system";
  ReplaceWithReformatted(rc, session);
  dir.Write("VEXO.$$$", "left by a run that ended without cleaning up");
  FinishReformats(rc, session);
  EXPECT_EQ(dir.Read("A.PRG"), "x\n");
  EXPECT_FALSE(Exists(dir / "VEXO.$$$"));
  EXPECT_EQ(rc.exitStatus, 0) << run.err.Text();

  std::deque<FileEntry> entries;  // each waiting text keeps its own
  for (const char* name : {"B.PRG", "C.PRG"}) {
    Program(name, "Y\n");
    // Adding to the end of a deque leaves earlier elements where they are, so the pointer taken
    // for B stays good when C is added; a vector could move them.
    rc.file.entry = &entries.emplace_back(entry);
    ListOrReformat(rc, run.w, session);
    ReplaceWithReformatted(rc, session);
  }
  ASSERT_EQ(session.pending.size(), 2u);
  // Begins with the real steps and replaces only the two flushes, so links and renames happen on
  // disk.
  ReplaceSteps steps = ReplaceSteps::System();
  int fileFlushes = 0;
  steps.syncFileSystem = [](int) {
    errno = EIO;
    return false;
  };
  steps.syncFile = [&](int) {
    errno = EIO;
    // The texts are flushed in the order they were queued, so the first call is B's and only that
    // one fails. B keeps its old text and gets no backup, while C is replaced as usual.
    return ++fileFlushes != 1;  // B's text did not reach the disk
  };
  FinishReformats(rc, session, steps);
  EXPECT_EQ(fileFlushes, 2);
  EXPECT_EQ(dir.Read("B.PRG"), "Y\n");
  EXPECT_FALSE(Exists(dir / "B.BAK"));
  EXPECT_EQ(dir.Read("C.PRG"), "y\n");
  EXPECT_EQ(dir.Read("C.BAK"), "Y\n");
  EXPECT_EQ(rc.exitStatus, kStatusError);
  EXPECT_NE(run.err.Text().find("B.PRG not reformatted: the work file could not be written"), std::string::npos)
      << run.err.Text();
  EXPECT_FALSE(Exists(dir / "VEXO.$$$"));
}

// The new extension follows the letters of the old one: prg gives bak, PRG gives BAK, Prg gives
// Bak. With no extension, or one without letters such as 1, it is upper case.
TEST(BackupPath, LetterCaseOfTheExtension) {
  struct Case {
    const char* disk;
    const char* want;
  } cases[] = {
      {"main.prg", "sub/main.bak"}, {"MAIN.PRG", "sub/MAIN.BAK"}, {"Main.Prg", "sub/Main.Bak"}, {"a.p", "sub/a.bak"},
      {"A.P", "sub/A.BAK"},         {"noext", "sub/noext.BAK"},   {"x.1", "sub/x.BAK"},
  };
  for (const Case& c : cases) {
    FileEntry e;
    e.dir = "sub/";
    e.diskName = c.disk;
    EXPECT_EQ(BackupPath(e), c.want);
  }
}

// ---- failures: the original always keeps its bytes under its own name -------

const char* const kOriginal = "if a\n? b\nendif\n";

TEST_F(ReformatTest, BackupOfAnotherFileOfThisRunIsNeverRemoved) {
  Reformat(kOriginal, "A.PRG");
  ASSERT_EQ(dir.Read("A.BAK"), kOriginal);
  // A.PRG and A.PRX share the backup name A.BAK. It already holds the only copy of the first
  // program's old text, so the second program is left alone and reported as an error.
  EXPECT_EQ(Reformat("use x\n", "A.PRX"), "use x\n");
  EXPECT_EQ(dir.Read("A.BAK"), kOriginal);
  EXPECT_EQ(rc.exitStatus, kStatusError);
  EXPECT_NE(run.err.Text().find("A.PRX"), std::string::npos) << run.err.Text();
  EXPECT_FALSE(Exists(dir / "VEXO.$$$"));
  // The same file twice in one run: its first backup stays too.
  Reformat(dir.Read("A.PRG"), "A.PRG");
  EXPECT_EQ(dir.Read("A.BAK"), kOriginal);
}

TEST_F(ReformatTest, FileIsNeverItsOwnBackup) {
  // The backup name worked out for this file is its own name, so the reformat has to be given up
  // before anything is moved.
  EXPECT_EQ(Reformat(kOriginal, "OLD.BAK"), kOriginal);
  EXPECT_EQ(rc.exitStatus, kStatusError);
  EXPECT_NE(run.err.Text().find("OLD.BAK"), std::string::npos);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"OLD.BAK"});
}

TEST_F(ReformatTest, BackupThatIsADirectory) {
  // An empty directory is tried too because a plain remove call would delete it, while one with a
  // file in it resists by itself.
  for (bool empty : {true, false}) {
    fs::create_directories(dir / "A.BAK");
    if (!empty) dir.Write("A.BAK/inner", "keep");
    EXPECT_EQ(Reformat(kOriginal, "A.PRG"), kOriginal);
    EXPECT_TRUE(fs::is_directory(dir / "A.BAK"));
    if (!empty) {
      EXPECT_EQ(dir.Read("A.BAK/inner"), "keep");
    }
    EXPECT_FALSE(Exists(dir / "VEXO.$$$"));
    EXPECT_EQ(rc.exitStatus, kStatusError);
    EXPECT_NE(run.err.Text().find("A.PRG"), std::string::npos);
    // Clears the name for the second pass, which fills the directory.
    fs::remove_all(dir / "A.BAK");
  }
}

TEST_F(ReformatTest, FailingStepsLeaveTheOriginal) {
  struct Case {
    const char* what;
    // With links working, the backup is a second name for the old file and the first rename brings
    // in the new text. Without them, the first rename makes the backup and the second brings in
    // the new text; when that one fails, the program has already lost its name and must get it
    // back.
    bool linkWorks;
    int failRename;  // which rename call fails (1 = first), 0 = none
  } cases[] = {
      {"backup cannot be made", false, 1},
      {"new text cannot take the name after a second name", true, 1},
      {"new text cannot take the name after a rename: undone", false, 2},
  };
  for (bool unnamed : {false, true})
    for (const Case& c : cases) {
      // Status and messages last from one pass to the next, so without clearing them a pass could
      // succeed on the error of the one before.
      rc.exitStatus = 0;
      run.err.Clear();
      fs::remove(dir / "A.BAK");
      rc.settings.mode = RunMode::Reformat;
      run.platform.unnamedWorkFiles = unnamed;
      Program("A.PRG", kOriginal);
      ListOrReformat(rc, run.w, session);
      // An unnamed work file takes the name only when its batch is replaced
      // (a file system without unnamed files gets a named one).
      const bool waits = session.workFileUnnamed;
      EXPECT_TRUE(!waits || unnamed);
      ASSERT_EQ(Exists(dir / "VEXO.$$$"), !waits);
      ReplaceSteps steps = ReplaceSteps::System();
      int renames = 0;
      // Copied before the member is replaced, or the new function would end up calling itself.
      auto realRename = steps.rename;
      steps.rename = [&](const char* from, const char* to) {
        // Only the numbered call fails; a later rename, such as one that undoes the first, goes
        // through to the real one.
        if (++renames == c.failRename) {
          errno = EIO;
          return -1;
        }
        return realRename(from, to);
      };
      if (!c.linkWorks) {
        steps.link = [](const char*, const char*) {
          errno = EPERM;
          return -1;
        };
      }
      // For an unnamed work file the replace call only queues the text, so the failing steps are
      // handed to FinishReformats, which does the renames.
      if (waits) {
        ReplaceWithReformatted(rc, session);
        EXPECT_EQ(session.pending.size(), 1u);
        FinishReformats(rc, session, steps);
      } else {
        ReplaceWithReformatted(rc, session, steps);
      }
      EXPECT_EQ(dir.Read("A.PRG"), kOriginal) << c.what;
      EXPECT_FALSE(Exists(dir / "VEXO.$$$")) << c.what;
      // The session must forget the work file once it is gone, so that a later cleanup has nothing
      // to remove.
      EXPECT_TRUE(session.workFilePath.empty());
      EXPECT_EQ(rc.exitStatus, kStatusError) << c.what;
      EXPECT_NE(run.err.Text().find("A.PRG not reformatted"), std::string::npos) << run.err.Text();
    }
}

TEST_F(ReformatTest, WorkFileThatCannotBeWrittenWholeIsNotUsed) {
  // A file size limit stands in for a full disk: writes past it fail.
  std::string text;
  // Two thousand lines of 13 bytes make 26000 bytes, well past the limit of 4096 set below. The
  // program itself is written before the limit applies.
  for (int i = 0; i < 2000; ++i) text += "use customer\n";
  Program("BIG.PRG", text);
  struct sigaction ignore {
  }, old{};
  // The default action of this signal ends the process; when it is ignored, the write fails with
  // an error that the code can handle.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Only the soft limit is lowered, so an ordinary user can raise it again. It holds for the whole
  // process and has to be restored before the checks and the later tests.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  rc.settings.mode = RunMode::Reformat;
  ListOrReformat(rc, run.w, session);
  ReplaceWithReformatted(rc, session);
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(dir.Read("BIG.PRG"), text);
  EXPECT_FALSE(Exists(dir / "BIG.BAK"));
  EXPECT_FALSE(Exists(dir / "VEXO.$$$"));
  EXPECT_EQ(rc.exitStatus, kStatusError);
  EXPECT_NE(run.err.Text().find("BIG.PRG not reformatted"), std::string::npos) << run.err.Text();
}

TEST_F(ReformatTest, WorkFileThatCannotBeCreatedEndsTheRun) {
  // A directory of the name: the work file cannot be created, even by root.
  fs::create_directories(dir / "VEXO.$$$");
  rc.settings.mode = RunMode::Reformat;
  Program("A.PRG", kOriginal);
  try {
    ListOrReformat(rc, run.w, session);
    // Reached only if no RunEnd is thrown; without it the test would pass on a run that simply
    // went on.
    FAIL() << "the run should have ended";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.status, kStatusError);
  }
  EXPECT_EQ(dir.Read("A.PRG"), kOriginal);
  EXPECT_TRUE(fs::is_directory(dir / "VEXO.$$$"));
  const auto& notices = run.console.Notices();
  EXPECT_NE(std::find(notices.begin(), notices.end(), "File creation error: VEXO.$$$"), notices.end());
}

/// A console on which a Ctrl-Break comes while the line count is shown.
class BreakingConsole : public VirtualConsole {
 public:
  void Stream(std::string_view text) override {
    // Backspaces are sent with the line count, so the break comes while the work file is already
    // in use.
    if (text.find('\b') != std::string_view::npos) RaiseBreak();
    VirtualConsole::Stream(text);
  }
};

// Puts the run together by hand in order to use its own console.
TEST(ReformatBreak, BreakLeavesNoWorkFileAndTheOriginal) {
  TempDir dir;
  dir.Write("A.PRG", kOriginal);
  BreakingConsole console;
  MemoryOutput out, err;
  Platform p;
  p.console = &console;
  p.standardOutput = &out;
  p.standardError = &err;
  RunContext rc(p);
  PagedWriter w(out);
  rc.out = &w;
  SetTestDialect(rc.config);
  rc.settings.mode = RunMode::Reformat;
  FileEntry e = MakeFileEntry(dir.path() + "/", "A.PRG");
  rc.file.entry = &e;
  rc.file.CurrentName = e.name;
  SetBreakHandler([&rc] { OnBreak(rc); });
  ReformatSession session;
  // Stays -1 if nothing is thrown, which the status check below then reports.
  int status = -1;
  try {
    ListOrReformat(rc, w, session);
    ReplaceWithReformatted(rc, session);
  } catch (const RunEnd& end) {
    status = end.status;
    // As the run does when it unwinds to its top.
    session.RemoveWorkFile();
  }
  // The handler refers to the local run context and must be gone before that is. Clearing the
  // break keeps it from reaching the next test.
  SetBreakHandler(nullptr);
  ClearBreak();
  EXPECT_EQ(status, kStatusBreak);
  EXPECT_EQ(dir.Read("A.PRG"), kOriginal);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"A.PRG"});
}

// ---- whole runs ----------------------------------------------------------------

class ReformatRunTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override { dir.Write("VEXO.CFG", TestConfigText()); }
  // The same directory serves as the place of the run and of the configuration file. Tests can
  // pass routines of their own to act between two programs.
  RunResult Run(std::vector<std::string> args, ReportRoutines routines = TestRoutines()) {
    return RunInDir(dir.path(), args, dir.path(), std::move(routines));
  }
};

TEST_F(ReformatRunTest, SubdirectoryWithAnExistingBackup) {
  dir.Write("sub/main.prg", kOriginal);
  dir.Write("sub/main.bak", "older text\n");
  // The pattern is in upper case and the file in lower case, so the match ignores case, and the
  // backup takes its lower-case extension from the disk name. An older backup from before the run
  // is replaced.
  RunResult r = Run({"sub/*.PRG", "R"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(dir.Read("sub/main.prg"), "IF a\n  ? b\nENDIF\n");
  EXPECT_EQ(dir.Read("sub/main.bak"), kOriginal);
  EXPECT_EQ(Names(dir / "sub"), (std::vector<std::string>{"main.bak", "main.prg"}));
  // "Line: " at row 22, column 35, then the line number kept in place.
  const std::string& log = r.console->StreamLog();
  EXPECT_NE(log.find("Line: "), std::string::npos);
  EXPECT_NE(log.find("    3\b\b\b\b\b"), std::string::npos);
}

TEST_F(ReformatRunTest, WithPrinterNoFormFeedsAndNoPageBreaksLater) {
  dir.Write("A.PRG", "if a\nx\nendif\n");
  dir.Write("B.PRG", "do while .t.\ny\nenddo\n");
  dir.Write("C.TXT", "other\n");
  std::vector<bool> printerSeen;
  bool printerAtEnd = true;
  ReportRoutines routines = TestRoutines();
  // Copied first, so that the wrapper can still call the real routine after taking its place.
  auto reformat = routines.ListOrReformat;
  routines.ListOrReformat = [&](RunContext& rc, PagedWriter& w, ReformatSession& session) {
    printerSeen.push_back(rc.settings.ToPrinter);
    reformat(rc, w, session);
  };
  routines.ListUndocumentedFiles = [&](RunContext& rc, PagedWriter&) { printerAtEnd = rc.settings.ToPrinter; };
  RunResult r = Run({"*.*", "R", "P"}, routines);
  EXPECT_EQ(r.status, 0) << r.errors;
  // The first program still sees the flag set and clears it for the second. There are two entries
  // for three files, as C.TXT is not reformatted.
  EXPECT_EQ(printerSeen, (std::vector<bool>{true, false}));
  EXPECT_FALSE(printerAtEnd);
  EXPECT_EQ(dir.Read("A.PRG"), "IF a\n  x\nENDIF\n");
  EXPECT_EQ(dir.Read("B.PRG"), "DO WHILE .t.\n  y\nENDDO\n");
  for (const std::string* text : {&r.printer, &r.report}) EXPECT_EQ(text->find('\f'), std::string::npos);
}

TEST_F(ReformatRunTest, FailedReplacementLetsTheRunGoOn) {
  dir.Write("A.PRG", kOriginal);
  // Writing a file inside A.BAK makes it a directory, so A's backup cannot be made; that sets the
  // error status but must not keep B from its turn.
  dir.Write("A.BAK/inner", "keep");
  dir.Write("B.PRG", kOriginal);
  RunResult r = Run({"*.PRG", "R"});
  EXPECT_EQ(r.status, kStatusError);
  EXPECT_EQ(dir.Read("A.PRG"), kOriginal);
  EXPECT_EQ(dir.Read("A.BAK/inner"), "keep");
  EXPECT_NE(r.errors.find("A.PRG"), std::string::npos) << r.errors;
  EXPECT_EQ(dir.Read("B.PRG"), "IF a\n  ? b\nENDIF\n");
  EXPECT_FALSE(Exists(dir / "VEXO.$$$"));
}

TEST_F(ReformatRunTest, WorkFileNameThatIsALinkIsNeverFollowed) {
  dir.Write("elsewhere/target.txt", "precious\n");
  dir.Write("A.PRG", kOriginal);
  // The missing target matters as well: creating the work file through such a link would make a
  // new file elsewhere.
  for (const std::string& target : {dir / "elsewhere/target.txt", dir / "elsewhere/missing.txt"}) {
    ASSERT_EQ(::symlink(target.c_str(), (dir / "VEXO.$$$").c_str()), 0);
    RunResult r = Run({"*.PRG", "R"});
    EXPECT_EQ(r.status, kStatusError);
    EXPECT_EQ(dir.Read("A.PRG"), kOriginal);
    EXPECT_EQ(dir.Read("elsewhere/target.txt"), "precious\n");
    EXPECT_FALSE(Exists(dir / "elsewhere/missing.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "VEXO.$$$"));
    EXPECT_FALSE(Exists(dir / "A.BAK"));
    // The run leaves the link in place, so it has to be removed before the next one can be made.
    fs::remove(dir / "VEXO.$$$");
  }
}

TEST_F(ReformatRunTest, ReadOnlyDirectory) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root writes into read-only directories; the same failure is forced by a directory "
                    "named VEXO.$$$ in WorkFileThatCannotBeCreatedEndsTheRun";
  }
  dir.Write("ro/A.PRG", kOriginal);
  // Without write permission no name can be added to the directory. The permission comes back
  // right after the run, since the files in it could not be deleted otherwise.
  ASSERT_EQ(::chmod((dir / "ro").c_str(), 0555), 0);
  RunResult r = Run({"ro/*.PRG", "R"});
  ::chmod((dir / "ro").c_str(), 0755);
  EXPECT_EQ(r.status, kStatusError);
  EXPECT_EQ(dir.Read("ro/A.PRG"), kOriginal);
  EXPECT_EQ(Names(dir / "ro"), std::vector<std::string>{"A.PRG"});
}

TEST_F(ReformatRunTest, ListingRunWritesNoFile) {
  dir.Write("A.PRG", kOriginal);
  RunResult r = Run({"*.PRG", "L"});
  EXPECT_EQ(r.status, 0) << r.errors;
  // The listing shows the old text with its line numbers, not the reformatted one.
  EXPECT_NE(r.report.find("   2  | ? b\n"), std::string::npos) << r.report;
  EXPECT_EQ(dir.Read("A.PRG"), kOriginal);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"A.PRG", "VEXO.CFG"}));
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

TEST(ReformatNesting, DeepNestingStopsAtTheDeepestLevel) {
  TempDir dir, programDir;
  // The configuration lies in a directory of its own, apart from the program.
  programDir.Write("VEXO.CFG", kMinimalConfig);
  std::string text;
  for (int i = 0; i < 70; ++i) text += "if x\n";
  text += "y = 1\n";
  dir.Write("DEEP.PRG", text);
  RunResult r = RunInDir(dir.path(), {"DEEP.PRG", "R"}, programDir.path());
  ASSERT_EQ(r.status, 0) << r.errors;
  std::string out = dir.Read("DEEP.PRG");
  // Line n (from 1) stands at depth min(n - 1, 64), two blanks a level.
  std::string want;
  for (int i = 0; i < 70; ++i) want += std::string(static_cast<size_t>(2 * std::min(i, 64)), ' ') + "if x\n";
  want += std::string(128, ' ') + "y = 1\n";
  EXPECT_EQ(out, want);
}

// The new texts of a batch reach the disk together before any program is
// replaced; the tests below follow texts across a batch's end, an early
// end of the run, and files that change while their text waits.

TEST_F(ReformatRunTest, EveryProgramOfSeveralBatchesIsReplaced) {
  std::vector<std::string> want;
  for (int i = 1; i <= 130; ++i) {
    // Adding 1000 gives every name the same width, from P1001 to P1130.
    std::string base = "P" + std::to_string(1000 + i);
    dir.Write(base + ".PRG", "if a\n? " + std::to_string(i) + "\nendif\n");
    want.push_back(base + ".BAK");
    want.push_back(base + ".PRG");
  }
  want.push_back("VEXO.CFG");
  // Sorted like the result of Names, so the comparison also finds any extra file.
  std::sort(want.begin(), want.end());
  RunResult r = Run({"*.PRG", "R"});
  EXPECT_EQ(r.status, 0) << r.errors;
  for (int i = 1; i <= 130; ++i) {
    std::string base = "P" + std::to_string(1000 + i);
    EXPECT_EQ(dir.Read(base + ".PRG"), "IF a\n  ? " + std::to_string(i) + "\nENDIF\n") << base;
    EXPECT_EQ(dir.Read(base + ".BAK"), "if a\n? " + std::to_string(i) + "\nendif\n") << base;
  }
  // Nothing else: no work file, no other name.
  EXPECT_EQ(Names(dir.path()), want);
}

TEST_F(ReformatRunTest, TextsReformattedBeforeAnEarlyEndStillReplaceTheirPrograms) {
  for (const char* name : {"A.PRG", "B.PRG", "C.PRG"}) dir.Write(name, kOriginal);
  ReportRoutines routines = TestRoutines();
  auto reformat = routines.ListOrReformat;
  int calls = 0;
  routines.ListOrReformat = [&](RunContext& rc, PagedWriter& w, ReformatSession& session) {
    // Ends the run before C is touched, at a time when the texts of A and B may still be waiting
    // to replace their programs.
    if (++calls == 3) FatalExit(rc, FatalKind::MessageBox, "Out of memory\n");
    reformat(rc, w, session);
  };
  RunResult r = Run({"*.PRG", "R"}, routines);
  EXPECT_EQ(r.status, kStatusError);
  EXPECT_EQ(dir.Read("A.PRG"), "IF a\n  ? b\nENDIF\n");
  EXPECT_EQ(dir.Read("B.PRG"), "IF a\n  ? b\nENDIF\n");
  EXPECT_EQ(dir.Read("C.PRG"), kOriginal);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"A.BAK", "A.PRG", "B.BAK", "B.PRG", "C.PRG", "VEXO.CFG"}));
}

TEST_F(ReformatRunTest, ProgramChangedWhileItsTextWaitsIsKept) {
  dir.Write("A.PRG", kOriginal);
  dir.Write("B.PRG", kOriginal);
  ReportRoutines routines = TestRoutines();
  auto reformat = routines.ListOrReformat;
  int calls = 0;
  routines.ListOrReformat = [&](RunContext& rc, PagedWriter& w, ReformatSession& session) {
    // While B is reformatted, an editor saves a new A.PRG.
    if (++calls == 2) {
      dir.Write("A.NEW", "? 'edited'\n");
      // The rename puts a different file under the name, as many editors do when saving. The
      // waiting text was made from the old contents and would wipe out the edit, so it is dropped
      // and no backup is made.
      ASSERT_EQ(::rename((dir / "A.NEW").c_str(), (dir / "A.PRG").c_str()), 0);
    }
    reformat(rc, w, session);
  };
  RunResult r = Run({"*.PRG", "R"}, routines);
  EXPECT_EQ(r.status, kStatusError);
  EXPECT_NE(r.errors.find("A.PRG not reformatted: it was changed while it was reformatted"), std::string::npos)
      << r.errors;
  EXPECT_EQ(dir.Read("A.PRG"), "? 'edited'\n");
  EXPECT_EQ(dir.Read("B.PRG"), "IF a\n  ? b\nENDIF\n");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"A.PRG", "B.BAK", "B.PRG", "VEXO.CFG"}));
}

TEST_F(ReformatRunTest, WorkFileNameTakenByAnotherRunWhileATextWaits) {
  dir.Write("A.PRG", kOriginal);
  dir.Write("B.PRG", kOriginal);
  ReportRoutines routines = TestRoutines();
  auto reformat = routines.ListOrReformat;
  int calls = 0;
  int other = -1;
  routines.ListOrReformat = [&](RunContext& rc, PagedWriter& w, ReformatSession& session) {
    // Another run starts in the directory after A was reformatted: B's work
    // file cannot be made, which ends the run; A's text cannot take the
    // name either.
    if (++calls == 2) {
      dir.Write("VEXO.$$$", "another run's text");
      other = ::open((dir / "VEXO.$$$").c_str(), O_RDONLY);
      ASSERT_GE(other, 0);
      // The lock is what tells a work file in use from a stale one, which is simply replaced. It
      // belongs to this open descriptor, so it also blocks a run in the same process, and it holds
      // until the close after the run.
      ASSERT_EQ(::flock(other, LOCK_EX), 0);
    }
    reformat(rc, w, session);
  };
  RunResult r = Run({"*.PRG", "R"}, routines);
  if (other >= 0) ::close(other);
  EXPECT_EQ(r.status, kStatusError);
  EXPECT_NE(r.errors.find("A.PRG not reformatted: the work file"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("in use by another run"), std::string::npos) << r.errors;
  EXPECT_EQ(dir.Read("A.PRG"), kOriginal);
  EXPECT_EQ(dir.Read("B.PRG"), kOriginal);
  // The other run's file must keep both its name and its bytes, even though this run ends with an
  // error.
  EXPECT_EQ(dir.Read("VEXO.$$$"), "another run's text");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"A.PRG", "B.PRG", "VEXO.$$$", "VEXO.CFG"}));
}

}  // namespace
}  // namespace vexo
