// R with --diff and --check: the reformat's changes shown as a unified diff
// or as names, nothing written; and the diff itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "listing_support.h"
#include "source/unified_diff.h"

namespace vexo {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Pins the diff's text byte for byte, then holds the in-memory reformat against the bytes written
// into a program file, and finally drives whole runs with --diff and --check. The run tests start
// from the same small set of files and compare a listing of the directory from before and after a
// run to show that nothing was written. One diff is fed to patch, and the patched programs are the
// input of the next runs, which must find nothing left to change.
TEST(UnifiedDiff, HunksContextAndLineEnds) {
  struct Case {
    const char* what;
    std::string a, b, want;
  } cases[] = {
      {"equal texts give nothing", "x\ny\n", "x\ny\n", ""},
      {"CR LF kept in every line", "a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\n",
       "--- F.PRG\n+++ F.PRG\t(new)\n@@ -1,3 +1,3 @@\n a\r\n-b\r\n+B\r\n c\r\n"},
      {"no last line end", "a\nb", "a\nB",
       "--- F.PRG\n+++ F.PRG\t(new)\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+B\n"
       "\\ No newline at end of file\n"},
      // Changes 7 lines apart get a hunk each; 6 apart share one.
      {"two hunks", "1\n2\n3\n4\n5\n6\n7\n8\n9\n", "X\n2\n3\n4\n5\n6\n7\n8\nY\n",
       "--- F.PRG\n+++ F.PRG\t(new)\n@@ -1,4 +1,4 @@\n-1\n+X\n 2\n 3\n 4\n@@ -6,4 +6,4 @@\n 6\n 7\n 8\n-9\n+Y\n"},
      {"one hunk", "1\n2\n3\n4\n5\n6\n7\n8\n", "X\n2\n3\n4\n5\n6\n7\nY\n",
       "--- F.PRG\n+++ F.PRG\t(new)\n@@ -1,8 +1,8 @@\n-1\n+X\n 2\n 3\n 4\n 5\n 6\n 7\n-8\n+Y\n"},
      {"a line more: one block between the common lines", "a\nb\nc\n", "a\nb\nB\nc\n",
       "--- F.PRG\n+++ F.PRG\t(new)\n@@ -1,3 +1,4 @@\n a\n b\n+B\n c\n"},
      {"from nothing", "", "a\n", "--- F.PRG\n+++ F.PRG\t(new)\n@@ -0,0 +1 @@\n+a\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnifiedDiff(c.a, c.b, "F.PRG", "(new)"), c.want) << c.what;
  // A name that could break the diff's lines is quoted.
  const std::string quoted = UnifiedDiff("a\n", "b\n", "x\ny\"\\.prg", "");
  // Only the two header lines are compared, hence the cut at the first @@. The empty label also
  // leaves out the tab after the new name.
  EXPECT_EQ(quoted.substr(0, quoted.find("@@")), "--- \"x\\ny\\\"\\\\.prg\"\n+++ \"x\\ny\\\"\\\\.prg\"\n");
}

// The in-memory reformat makes the bytes the R run writes.
class ReformattedTextTest : public ProgramFileTest {};

TEST_F(ReformattedTextTest, SameBytesAsTheWorkFile) {
  const std::string longLine = "x = '" + std::string(200000, 'a') + "' + y\n";
  // The mix covers CR LF, bare CR, a missing last line end, bytes after Ctrl-Z, and a NUL, which
  // needs the s suffix because a plain literal would end there.
  const std::string cases[] = {
      "if a\r\nx\r\nendif\r\n",
      "if a\nx\r\nendif",
      "use a\r\n\x1a tail\r\nif b\n",
      "if a\r\x1a",
      "text\n  keep\nendtext\nif b\n" + longLine + "endif\n",
      "do case\ncase a\n? \"x\0y\"\nendcase\n"s,
      "\n\n  \n",
      "",
  };
  int n = 0;
  for (const std::string& text : cases) {
    // Both ways must start with nothing open, since the first call updates the same carry that the
    // second one reads.
    session.carry.openQuote = 0;
    session.carry.continuationPending = false;
    std::string inMemory = ReformatProgram(text, ReformatWords(rc.config), session.carry);
    session.carry.openQuote = 0;
    session.carry.continuationPending = false;
    std::string written = Reformat(text, "M" + std::to_string(n) + ".PRG");
    // Comparing inside EXPECT_TRUE keeps a failure from printing a line of 200000 characters.
    EXPECT_TRUE(inMemory == written) << "case " << n;
    if (!text.empty()) {
      EXPECT_NE(inMemory, text) << "case " << n;  // each case is one the reformat changes
    }
    ++n;
  }
}

/// Every name in the directory with its size and modification time.
std::map<std::string, std::string> Listing(const std::string& dir) {
  std::map<std::string, std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    // The time goes down to nanoseconds, so a file rewritten with the same bytes can still show as
    // touched.
    names[e.path().string()] =
        std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  return names;
}

class PreviewRunTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    dir.Write("app/VEXO.CFG", TestConfigText());
    dir.Write("app/A.PRG", "* head\r\nif x\r\nstore 1 to y\r\nendif\r\ntext\r\n  keep if\r\nendtext\r\n");
    dir.Write("app/B.PRG", "use a\n* 1\n* 2\n* 3\n* 4\n* 5\n* 6\n* 7\nreturn");
    // Already in its reformatted form, so it must be missing from the diff and from the names of
    // --check.
    dir.Write("app/C.PRG", "IF x\nENDIF\n");
    // Matches *.* and holds a lower-case control word, but must not be reported, as it is not
    // taken as a program.
    dir.Write("app/NOTES.TXT", "if x\n");
  }
  RunResult Run(std::vector<std::string> args) { return RunInDir(dir / "app", args, dir / "app"); }
};

TEST_F(PreviewRunTest, DiffWritesNothingAndPatchAppliesIt) {
  const auto before = Listing(dir / "app");
  RunResult r = Run({"*.*", "R", "--diff"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.report,
            "--- A.PRG\n+++ A.PRG\t(reformatted)\n@@ -1,7 +1,7 @@\n * head\r\n-if x\r\n-store 1 to y\r\n-endif\r\n"
            "-text\r\n+IF x\r\n+  STORE 1 TO y\r\n+ENDIF\r\n+TEXT\r\n   keep if\r\n-endtext\r\n+ENDTEXT\r\n"
            "--- B.PRG\n+++ B.PRG\t(reformatted)\n@@ -1,4 +1,4 @@\n-use a\n+USE a\n * 1\n * 2\n * 3\n"
            "@@ -6,4 +6,4 @@\n * 5\n * 6\n * 7\n-return\n\\ No newline at end of file\n+RETURN\n"
            "\\ No newline at end of file\n");
  EXPECT_EQ(Listing(dir / "app"), before);  // no program, backup or work file touched or made

  // Stored beside app, not in it, so the runs and listings there never meet it.
  dir.Write("d.diff", r.report);
  // With -p0 patch takes the names as they stand in the headers, and the other option keeps it
  // from leaving backup files when a hunk fits only inexactly.
  Outcome patched = RunCommand(dir / "app", "patch -p0 --no-backup-if-mismatch -i ../d.diff");
  ASSERT_EQ(patched.status, 0) << patched.out << patched.err;
  EXPECT_EQ(dir.Read("app/A.PRG"), "* head\r\nIF x\r\n  STORE 1 TO y\r\nENDIF\r\nTEXT\r\n  keep if\r\nENDTEXT\r\n");
  EXPECT_EQ(dir.Read("app/B.PRG"), "USE a\n* 1\n* 2\n* 3\n* 4\n* 5\n* 6\n* 7\nRETURN");

  // Nothing left to change: no diff, and --check agrees.
  r = Run({"*.PRG", "R", "--diff"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.report, "");
  r = Run({"*.PRG", "R", "--check"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.report, "");
}

TEST_F(PreviewRunTest, CheckListsWhatWouldChange) {
  const auto before = Listing(dir / "app");
  RunResult r = Run({"*.*", "R", "--check"});
  // Status 1 means that something would change; the same option gives 0 when every chosen program
  // is already in form.
  EXPECT_EQ(r.status, 1) << r.errors;
  EXPECT_EQ(r.report, "A.PRG\nB.PRG\n");
  r = Run({"C.PRG", "R", "--check"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.report, "");
  // Both: the diff, and the status of --check.
  r = Run({"B.PRG", "R", "--check", "--diff"});
  EXPECT_EQ(r.status, 1) << r.errors;
  EXPECT_EQ(r.report.substr(0, 10), "--- B.PRG\n");
  EXPECT_EQ(Listing(dir / "app"), before);
}

TEST_F(PreviewRunTest, Refusals) {
  dir.Write("app/old.txt", "earlier report\n");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"*.PRG", "--diff"}, "vexo: --diff is taken with R only\n"},
      {{"*.PRG", "X", "--check"}, "vexo: --check is taken with R only\n"},
      {{"*.PRG", "R", "--check", "--calls"}, "vexo: --check is taken with R only\n"},
      {{"*.PRG", "R", "--diff", "P"}, "vexo: --diff writes a document: P is not taken with it\n"},
      {{"*.PRG", "R", "--diff", "F=old.txt"}, "vexo: old.txt: a document is written only into a new or empty file\n"},
  };
  for (const Case& c : cases) {
    const auto before = Listing(dir / "app");
    RunResult r = Run(c.args);
    // A refusal has status 2, apart from the 1 of --check, and comes before any report text.
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    EXPECT_EQ(r.report, "");
    EXPECT_EQ(Listing(dir / "app"), before) << c.message;
  }
}

}  // namespace
}  // namespace vexo
