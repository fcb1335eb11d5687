// The long options and their messages through the built program: exact
// text, stream and exit status, as a user's shell sees them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace vexo {
namespace {

// Runs the built program once per row and compares output, error text and status. Status 0 goes
// with rows that only print; the rows whose options or files are refused end with 2.
TEST(CommandLine, OptionsAndTheirMessages) {
  TempDir dir;
  dir.Write("MAIN.PRG", "do sub\n");
  dir.Write("mine.cfg", kMinimalConfig);
  // The configuration expected beside the program, which --show-config names when neither an
  // option nor VEXO_CONFIG gives another.
  const std::string beside = std::filesystem::path(VEXO_BINARY).parent_path().string() + "/VEXO.CFG";
  struct Case {
    // A shell assignment put before the command. The rows show the order: --config beats
    // VEXO_CONFIG, which beats the file beside the program.
    const char* env;
    const char* args;
    std::string out;  // exact, or the first line when it ends with "..."
    std::string err;
    int status;
  } cases[] = {
      {"", "--version", "vexo " VEXO_VERSION "\n...", "", 0},
      {"", "-h", "Usage: vexo FILESPEC [SWITCH...] [OPTION...]\n...", "", 0},
      {"", "MAIN.PRG --xref", "", "vexo: unknown option '--xref' (see vexo --help)\n", 2},
      {"", "--brief=1 MAIN.PRG T", "", "vexo: option '--brief' takes no value (see vexo --help)\n", 2},
      {"", "MAIN.PRG --config", "", "vexo: option '--config' needs a value (see vexo --help)\n", 2},
      {"", "--show-config", beside + "\n", "", 0},
      {"VEXO_CONFIG=mine.cfg", "--show-config", "mine.cfg\n", "", 0},
      {"VEXO_CONFIG=mine.cfg", "--config ./mine.cfg --show-config", "./mine.cfg\n", "", 0},
      {"", "MAIN.PRG --config=none.cfg", "", "vexo: none.cfg: No such file or directory\n", 2},
      {"VEXO_CONFIG=none.cfg", "MAIN.PRG", "", "vexo: none.cfg: No such file or directory\n", 2},
      {"", "MAIN.PRG X --dialect=fox", "",
       "vexo: --dialect=fox: the configuration has no such dialect (it has: dBASE_III_PLUS, CLIPPER, HARBOUR)\n", 2},
      {"", "MAIN.PRG F=MAIN.PRG", "", "vexo: MAIN.PRG: the report file is one of the files being documented\n", 2},
  };
  for (const Case& c : cases) {
    Outcome o = RunBinary(dir.path(), c.args, c.env);
    std::string what = std::string(c.env) + " " + c.args;
    EXPECT_EQ(o.status, c.status) << what << "\n" << o.err;
    // The three dots are cut off and the rest compared as a prefix, so version and help texts can
    // grow without touching this table.
    if (c.out.ends_with("...")) {
      std::string first = c.out.substr(0, c.out.size() - 3);
      EXPECT_EQ(o.out.substr(0, first.size()), first) << what;
    } else {
      EXPECT_EQ(o.out, c.out) << what;
    }
    // Without a terminal the console's messages are plain lines on standard
    // error too; the options' own messages are checked whole.
    if (c.status == 0) {
      EXPECT_EQ(o.err, c.err) << what;
    } else {
      EXPECT_NE(o.err.find(c.err), std::string::npos) << what << "\n" << o.err;
    }
  }
  // The last row names the program as its own report file; the source must come through unharmed.
  EXPECT_EQ(dir.Read("MAIN.PRG"), "do sub\n");
}

// Checks that the program dies of SIGPIPE, as command-line tools do under head, rather than
// reporting an error or running on.
TEST(CommandLine, ReaderThatStopsEarlyEndsTheRunBySigpipe) {
  TempDir dir;
  std::string text;
  // The source comes to 488,890 bytes, well above the 64 KB a Linux pipe holds by default, so the
  // child cannot finish its listing before the reader has gone.
  for (int i = 0; i < 50000; ++i) text += "x = " + std::to_string(i) + "\n";
  dir.Write("MAIN.PRG", text);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // Between fork and exec the child resets SIGPIPE, since an ignored signal would stay ignored
  // across exec. It leaves through _exit on failure, so the test framework's own exit work is not
  // run twice.
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    ::signal(SIGPIPE, SIG_DFL);
    // Status 99 tells a failed chdir from 98, a failed exec; either one fails the WIFSIGNALED
    // check below and is seen in its message.
    if (::chdir(dir.path().c_str()) != 0) ::_exit(99);
    ::execl(VEXO_BINARY, VEXO_BINARY, "MAIN.PRG", "L", static_cast<char*>(nullptr));
    ::_exit(98);
  }
  ::close(fds[1]);
  // Read a little, as head does, and go.
  char buf[100];
  // Blocks until the child has written something, so the pipe is closed during the output and not
  // before it.
  ASSERT_GT(::read(fds[0], buf, sizeof buf), 0);
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGPIPE);
}

}  // namespace
}  // namespace vexo
