// Ctrl-Break on Linux: SIGINT and SIGTERM set a flag, and every read, write
// and console operation polls it.  The first poll that sees the flag runs the
// handler the run installed (cleanup, break box, unwinding); polls made while
// the handler works are ignored.
#pragma once
#include <csignal>
#include <functional>

namespace vexo {

/// Installs the signal handlers for SIGINT and SIGTERM (and ignores SIGPIPE
/// and SIGXFSZ).
void InstallBreakSignals();
/// Sets the flag as the signal handler would; tests use it.
void RaiseBreak();
/// Clears the flag.
void ClearBreak();
bool BreakPending();
/// The routine that the first poll after a break runs.  It normally ends the
/// run by throwing; an empty function disables break handling.
void SetBreakHandler(std::function<void()> handler);
namespace detail {
extern volatile std::sig_atomic_t g_breakFlag;
void RunBreakHandler();
}  // namespace detail

/// Called by every I/O operation; costs a flag test until a break comes.
inline void PollBreak() {
  if (detail::g_breakFlag) detail::RunBreakHandler();
}

}  // namespace vexo
