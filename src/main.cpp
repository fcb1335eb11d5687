// vexo: documents and analyses xBase applications.
#include <unistd.h>

#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/brk.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/output.h"
#include "run/status.h"

int main(int argc, char** argv) {
  // Without the user's locale the texts stay in the "C" one: the run goes on.
  (void)std::setlocale(LC_CTYPE, "");
  vexo::InstallBreakSignals();

  std::vector<std::string> args(argv, argv + argc);
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string programPath = n > 0 ? std::string(self, static_cast<size_t>(n)) : args[0];

  bool stdoutIsTerminal = isatty(STDOUT_FILENO);
  vexo::StdioOutput standardOutput(stdout, false, stdoutIsTerminal, vexo::LocaleIsUtf8());
  standardOutput.StopOnClosedPipe(true);
  vexo::StdioOutput standardError(stderr, false, false, false);
  // The language server talks only through its standard streams: it never
  // opens the terminal.
  bool server = false;
  for (size_t i = 1; i < args.size() && args[i] != "--"; ++i) server = server || args[i] == "--lsp";
  std::unique_ptr<vexo::Console> console = server ? std::make_unique<vexo::PlainConsole>() : vexo::OpenSystemConsole();

  vexo::Platform platform;
  platform.console = console.get();
  platform.standardOutput = &standardOutput;
  platform.standardError = &standardError;
  platform.openPrinter = vexo::OpenPrintSpooler;
  platform.programPath = programPath;
  if (const char* cfg = std::getenv("VEXO_CONFIG")) platform.configVariable = cfg;
  platform.clockMs = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  int status = vexo::RunVexo(args, platform);
  if (status == vexo::kStatusPipe) {
    // The reader of the report went away: end as the tools of a pipeline do.
    // Should the signal not end the process, the status below tells the same.
    (void)std::fflush(stderr);
    (void)std::signal(SIGPIPE, SIG_DFL);
    (void)std::raise(SIGPIPE);
  }
  return status;
}
