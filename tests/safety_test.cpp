// Users' files under hostile and unlucky conditions: links, a second run at
// the same time, a file changed while it is reformatted, a report that is
// one of its own inputs, FIFOs, a break while the spooler prints.  Races are
// made deterministic through the seams of the replacement (the steps, the
// hook before every open) and by changing the files between the reading and
// the replacing, never through sleeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "listing_support.h"
#include "platform/brk.h"
#include "run/status.h"

namespace vexo {
namespace {

namespace fs = std::filesystem;

// Both texts differ only in the case of the condition and the indent of the body. kReformatted is
// already in the formatter's layout, so formatting it again gives the same bytes;
// UnchangedFileKeepsItsBackupAndTime depends on that.
const char* const kOriginal = "IF A\nX\nENDIF\n";
const char* const kReformatted = "IF a\n  x\nENDIF\n";

// lstat does not follow links, so a link whose target is gone still counts as existing. Any
// failure of the call reads as "not there".
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// stat would describe the target and never report S_ISLNK, hence lstat.
bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The search resumes one character after the start of a match, so overlapping matches count too:
// "aa" occurs twice in "aaa".
int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Splits a reformatting into its two halves. A test calls ReformatOnly, changes the files on disk,
// then calls ReplaceWithReformatted with the same rc and session, which must notice the change.
class SafetyTest : public ProgramFileTest {
 protected:
  /// Reads and reformats the program into the work file, without replacing.
  void ReformatOnly(const std::string& name, const std::string& text) {
    rc.settings.mode = RunMode::Reformat;
    Program(name, text);
    ListOrReformat(rc, run.w, session);
  }
};

TEST_F(SafetyTest, ProgramThatLinksToItsOwnBackupName) {
  dir.Write("A.BAK", kOriginal);
  // The relative target is resolved from the link's own directory, so A.PRG leads to the A.BAK
  // beside it. Moving A.PRG to its backup name would put the link over the text it points to.
  ASSERT_EQ(::symlink("A.BAK", (dir / "A.PRG").c_str()), 0);
  rc.settings.mode = RunMode::Reformat;
  entry = MakeFileEntry(dir.path() + "/", "A.PRG");
  // rc.file.entry is only a pointer, so the entry has to stay in place through both calls below.
  rc.file.entry = &entry;
  ListOrReformat(rc, run.w, session);
  ReplaceWithReformatted(rc, session);
  EXPECT_EQ(rc.exitStatus, kStatusError);
  EXPECT_NE(run.err.Text().find("A.BAK is the file itself"), std::string::npos) << run.err.Text();
  // Nothing touched: the only copy of the text is where it was.
  EXPECT_FALSE(IsLink(dir / "A.BAK"));
  EXPECT_EQ(dir.Read("A.BAK"), kOriginal);
  EXPECT_TRUE(IsLink(dir / "A.PRG"));
  EXPECT_FALSE(Exists(dir / "VEXO.$$$"));
}

TEST_F(SafetyTest, WorkFileOfAnotherLiveRunIsBusy) {
  dir.Write("VEXO.$$$", "another run's text");
  int other = ::open((dir / "VEXO.$$$").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  // A flock lock belongs to the open file description, not to the process. This second open
  // therefore conflicts with the program's own lock attempt just as a lock held by another process
  // would.
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  // Stays 0 if no RunEnd is thrown, which then fails the status check.
  int status = 0;
  try {
    ReformatOnly("A.PRG", kOriginal);
  } catch (const RunEnd& end) {
    status = end.status;
  }
  ::close(other);
  EXPECT_EQ(status, kStatusError);
  EXPECT_NE(run.err.Text().find("VEXO.$$$: in use by another run"), std::string::npos) << run.err.Text();
  // Must be an ASSERT, because back() on an empty list is undefined.
  ASSERT_FALSE(run.console.Notices().empty());
  EXPECT_EQ(run.console.Notices().back(), "File creation error: VEXO.$$$");
  // The work file may not be truncated before its lock is won; the other run's text would be lost
  // here.
  EXPECT_EQ(dir.Read("VEXO.$$$"), "another run's text");
  EXPECT_EQ(dir.Read("A.PRG"), kOriginal);
}

TEST_F(SafetyTest, WorkFileReplacedByAnotherProgramIsNeitherRenamedNorRemoved) {
  ReformatOnly("A.PRG", kOriginal);
  // Unlinking first makes the next write create a new file under the old name. The name alone then
  // no longer shows whose file it is.
  ASSERT_EQ(::unlink((dir / "VEXO.$$$").c_str()), 0);
  dir.Write("VEXO.$$$", "B's half-written text");
  ReplaceWithReformatted(rc, session);
  EXPECT_EQ(rc.exitStatus, kStatusError);
  EXPECT_EQ(dir.Read("A.PRG"), kOriginal);
  EXPECT_EQ(dir.Read("VEXO.$$$"), "B's half-written text");
  EXPECT_FALSE(Exists(dir / "A.BAK"));
}

TEST_F(SafetyTest, ProgramSavedByAnEditorWhileItIsReformatted) {
  ReformatOnly("A.PRG", kOriginal);
  // The editor writes a new file and renames it over the name.
  dir.Write("A.NEW", "IF B\nY\nENDIF\n");
  // The new text is 13 bytes long, exactly like kOriginal, so a comparison of sizes alone would
  // miss this change.
  ASSERT_EQ(::rename((dir / "A.NEW").c_str(), (dir / "A.PRG").c_str()), 0);
  ReplaceWithReformatted(rc, session);
  EXPECT_EQ(rc.exitStatus, kStatusError);
  EXPECT_NE(run.err.Text().find("A.PRG not reformatted: it was changed while it was reformatted"), std::string::npos)
      << run.err.Text();
  EXPECT_EQ(dir.Read("A.PRG"), "IF B\nY\nENDIF\n");
  EXPECT_FALSE(Exists(dir / "A.BAK"));
  EXPECT_FALSE(Exists(dir / "VEXO.$$$"));
}

TEST_F(SafetyTest, ProgramChangedInPlaceWhileItIsReformatted) {
  ReformatOnly("A.PRG", kOriginal);
  // Same file, one more line appended: size and time differ.
  dir.Write("A.PRG", std::string(kOriginal) + "RETURN\n");
  // The program grew from 13 to 20 bytes, so the change shows even if both writes fall into the
  // same tick of the file clock.
  ReplaceWithReformatted(rc, session);
  EXPECT_EQ(rc.exitStatus, kStatusError);
  EXPECT_EQ(dir.Read("A.PRG"), std::string(kOriginal) + "RETURN\n");
  EXPECT_FALSE(Exists(dir / "A.BAK"));
}

TEST_F(SafetyTest, UnchangedFileKeepsItsBackupAndTime) {
  // A needless replacement would overwrite this backup with text that is already reformatted.
  dir.Write("A.BAK", "the user's original text\n");
  Program("A.PRG", kReformatted);
  struct timespec times[2] = {{1000000, 5}, {1000000, 5}};
  // Set before the program is read, so that the old time is part of the state the run sees and not
  // a change made during it.
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "A.PRG").c_str(), times, 0), 0);
  rc.settings.mode = RunMode::Reformat;
  ListOrReformat(rc, run.w, session);
  ReplaceWithReformatted(rc, session);
  EXPECT_EQ(dir.Read("A.PRG"), kReformatted);
  EXPECT_EQ(rc.exitStatus, 0) << run.err.Text();
  EXPECT_EQ(dir.Read("A.BAK"), "the user's original text\n");
  EXPECT_FALSE(Exists(dir / "VEXO.$$$"));
  // The time shows that nothing replaced the file.
  struct stat st {};
  ASSERT_EQ(::stat((dir / "A.PRG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 5);
}

TEST_F(SafetyTest, UnchangedCrLfFileWithTailIsNotReplaced) {
  // The escape ends at 't', which is no hex digit, so the byte is 0x1A, the DOS end-of-text mark.
  // What follows it has to survive as well.
  std::string text = "IF a\r\n  x\r\nENDIF\r\n\x1Atail";
  EXPECT_EQ(Reformat(text, "A.PRG"), text);
  EXPECT_FALSE(Exists(dir / "A.BAK"));
  // One byte more in the new text is a change.
  EXPECT_EQ(Reformat("IF a\r\nx\r\nENDIF\r\n", "B.PRG"), "IF a\r\n  x\r\nENDIF\r\n");
  EXPECT_EQ(dir.Read("B.BAK"), "IF a\r\nx\r\nENDIF\r\n");
}

// ---- whole runs ----------------------------------------------------------------

class SafetyRunTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override { dir.Write("VEXO.CFG", TestConfigText()); }
  RunResult Run(std::vector<std::string> args) { return RunInDir(dir.path(), args, dir.path(), TestRoutines()); }
};

TEST_F(SafetyRunTest, ReportFileThatIsADocumentedFileStopsTheRun) {
  struct Case {
    std::vector<std::string> args;
    // The name as typed after F=, which the message must repeat; it also selects the lower-case
    // variant below.
    std::string named;
  } cases[] = {
      {{"*.PRG", "R", "F=A.PRG"}, "A.PRG"},
      {{"*.PRG", "L", "F=./A.PRG"}, "./A.PRG"},
      {{"*.*", "S=x", "F=a.prg"}, "a.prg"},
  };
  for (const Case& c : cases) {
    // Each case gets its own directory, so nothing left by one can affect the next.
    TempDir d;
    d.Write("VEXO.CFG", TestConfigText());
    d.Write("A.PRG", kOriginal);
    if (c.named == "a.prg") {
      // On a case-sensitive file system F=a.prg names the program only if the file itself is in
      // lower case.
      ASSERT_EQ(::rename((d / "A.PRG").c_str(), (d / "a.prg").c_str()), 0);
    }
    std::string program = c.named == "a.prg" ? "a.prg" : "A.PRG";
    RunResult r = RunInDir(d.path(), c.args, d.path(), TestRoutines());
    EXPECT_EQ(r.status, kStatusError) << c.named;
    EXPECT_EQ(r.errors, "vexo: " + c.named + ": the report file is one of the files being documented\n");
    EXPECT_EQ(d.Read(program), kOriginal) << c.named;
    EXPECT_FALSE(Exists(d / "A.BAK")) << c.named;
  }
}

TEST_F(SafetyRunTest, ReportFileOfNoKnownKindIsLeftOutOfTheSet) {
  dir.Write("A.PRG", "x = 1\n");
  RunResult first = Run({"*.*", "S=x", "F=doc.txt"});
  EXPECT_EQ(first.status, 0) << first.errors;
  std::string once = dir.Read("doc.txt");
  EXPECT_NE(once.find("x = 1"), std::string::npos);
  // The second run finds doc.txt in the set and does not read it.
  RunResult second = Run({"*.*", "S=x", "F=doc.txt"});
  EXPECT_EQ(second.status, 0) << second.errors;
  // The report is appended to. Had doc.txt been documented too, the second half would be longer
  // than the first.
  EXPECT_EQ(dir.Read("doc.txt"), once + once);
  // A set of nothing but the report file.
  RunResult alone = Run({"doc.txt", "L", "F=doc.txt"});
  EXPECT_EQ(alone.status, kStatusError);
  EXPECT_EQ(alone.errors, "vexo: doc.txt: the report file is one of the files being documented\n");
}

TEST_F(SafetyRunTest, FileSwappedForAFifoBeforeTheOpenDoesNotHang) {
  dir.Write("A.PRG", "x\n");
  dir.Write("B.PRG", "y\n");
  std::string fifo = dir / "B.PRG";
  SetBeforeOpenHook([fifo](const std::string& path) {
    // The length test keeps size() - 5 from wrapping round. Only the ending is compared, since the
    // path may carry a directory.
    if (path.size() >= 5 && path.substr(path.size() - 5) == "B.PRG" && !IsLink(fifo)) {
      struct stat st {};
      // True only until the swap is done, so later opens leave the FIFO alone. Opening a FIFO for
      // reading normally blocks until a writer comes.
      if (::lstat(fifo.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::unlink(fifo.c_str());
        ::mkfifo(fifo.c_str(), 0600);
      }
    }
  });
  RunResult r = Run({"*.PRG", "L"});
  // The hook outlives the run and would otherwise act in later tests.
  SetBeforeOpenHook(nullptr);
  EXPECT_EQ(r.status, kStatusError);
  EXPECT_NE(r.errors.find("can't open B.PRG\nvexo: B.PRG: not a regular file\n"), std::string::npos) << r.errors;
  // A.PRG is still listed: one unreadable file sets the status but does not cost the others their
  // listing.
  EXPECT_NE(r.report.find("1  x"), std::string::npos);
}

TEST_F(SafetyRunTest, FifoWhoseReaderLeavesIsAWriteFailure) {
  std::string text;
  // Makes 70,890 bytes, more than the 65,536 a Linux pipe holds by default, so the report can't
  // simply vanish into the buffer.
  for (int i = 0; i < 8000; ++i) text += "x = " + std::to_string(i) + "\n";
  dir.Write("A.PRG", text);
  std::string fifo = dir / "out";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // By default SIGPIPE would kill the test process; ignored, the write fails with EPIPE instead.
  auto old = ::signal(SIGPIPE, SIG_IGN);
  // The reader takes nothing and leaves.
  std::thread reader([fifo] {
    // Blocks until the run opens the FIFO for writing, which is why the reader needs a thread of
    // its own.
    int fd = ::open(fifo.c_str(), O_RDONLY);
    if (fd >= 0) ::close(fd);
  });
  RunResult r = Run({"A.PRG", "L", "F=out"});
  reader.join();
  ::signal(SIGPIPE, old);
  EXPECT_EQ(r.status, kStatusError);
  EXPECT_EQ(CountOf(r.errors, "could not be written"), 1) << r.errors;
}

TEST_F(SafetyRunTest, WriteErrorIsReportedOnce) {
  dir.Write("A.PRG", "x\n");
  // On Linux every write to /dev/full fails with ENOSPC.
  RunResult r = Run({"A.PRG", "L", "F=/dev/full"});
  EXPECT_EQ(r.status, kStatusError);
  EXPECT_EQ(r.errors, "vexo: /dev/full: the report could not be written completely (No space left on device)\n");
}

// ---- the platform ------------------------------------------------------------------

int OpenDescriptors() {
  // The iterator's own descriptor is counted too. It is there in both calls, so only the
  // difference between two counts means anything.
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

TEST(SafetyPlatform, BreakDuringTheDirectoryScanClosesTheDirectory) {
  TempDir dir;
  for (int i = 0; i < 20; ++i) dir.Write("F" + std::to_string(i) + ".PRG", "x\n");
  int before = OpenDescriptors();
  SetBreakHandler([] { throw RunEnd{kStatusBreak}; });
  // The break is already pending when the scan starts, so the handler throws out of the scan and
  // unwinding has to close the directory.
  RaiseBreak();
  EXPECT_THROW(SearchDirectory(dir.path() + "/", "*.PRG"), RunEnd);
  SetBreakHandler(nullptr);
  // A break left pending would strike the next test that looks for one.
  ClearBreak();
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(SafetyPlatform, BreakWhileTheSpoolerPrintsEndsTheWait) {
  TempDir dir;
  // A spooler that takes its time and then fails.
  dir.Write("lp", "#!/bin/sh\ncat >/dev/null; sleep 5; exit 1\n");
  ASSERT_EQ(::chmod((dir / "lp").c_str(), 0755), 0);
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);
  // PATH is changed just around this call, so that the lp above is found ahead of the system's.
  std::unique_ptr<ReportOutput> out = OpenPrintSpooler();
  ::setenv("PATH", oldPath.c_str(), 1);
  ASSERT_TRUE(out);
  out->Write("page\n");
  bool ended = false;
  SetBreakHandler([&ended] {
    ended = true;
    throw RunEnd{kStatusBreak};
  });
  // Raised after Write, so the break is left for Close to meet.
  RaiseBreak();
  // Were the wait not broken, Close would return after the spooler's end,
  // and return false since it fails.
  EXPECT_THROW(out->Close(), RunEnd);
  // The handler refers to the local variable ended and must be gone before the test returns.
  SetBreakHandler(nullptr);
  ClearBreak();
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace vexo
