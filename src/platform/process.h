// Running another program for its output: its standard input fed from a
// text, its output taken into memory up to a cap, and a time limit after
// which it is killed.  No shell comes between: the arguments are passed as
// they are.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

struct ProgramResult {
  bool started = false;   // the program was found and run
  bool timedOut = false;  // killed at the time limit
  bool cut = false;       // its output passed the cap and was cut
  int status = -1;        // its exit status; -1 when it did not exit by itself
  std::string output;     // what it wrote to its standard output
  std::string why;        // in words, when it did not end well
};

/// Runs `argv` (argv[0] looked up on PATH) with `input` on its standard
/// input; standard error is discarded.  Never raises SIGPIPE, never leaves
/// the child running or unreaped.
ProgramResult RunProgram(const std::vector<std::string>& argv, std::string_view input, int timeoutMs, size_t outputCap);

}  // namespace vexo
