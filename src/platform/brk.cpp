#include "platform/brk.h"

#include <csignal>

namespace vexo {
namespace {

std::function<void()> g_handler;
bool g_handling = false;

extern "C" void OnSignal(int) { detail::g_breakFlag = 1; }

}  // namespace

namespace detail {
volatile std::sig_atomic_t g_breakFlag = 0;
}  // namespace detail

void InstallBreakSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // Both signals exist on every system this runs on: the calls cannot fail.
  (void)sigaction(SIGINT, &sa, nullptr);
  (void)sigaction(SIGTERM, &sa, nullptr);
  // A closed pipe or a file-size limit makes the write fail (and the run
  // report it) instead of killing the process with a work file left behind.
  // (The signals exist and may be ignored: the calls cannot fail.)
  (void)std::signal(SIGPIPE, SIG_IGN);
  (void)std::signal(SIGXFSZ, SIG_IGN);
}

void RaiseBreak() { detail::g_breakFlag = 1; }
void ClearBreak() { detail::g_breakFlag = 0; }
bool BreakPending() { return detail::g_breakFlag != 0; }

void SetBreakHandler(std::function<void()> handler) {
  g_handler = std::move(handler);
  g_handling = false;
}

void detail::RunBreakHandler() {
  if (!g_breakFlag || g_handling || !g_handler) return;
  g_handling = true;
  // The handler ends the run by throwing; the flag stays set so that nothing
  // else takes it for a new break, and g_handling keeps later polls quiet.
  auto handler = g_handler;
  handler();
  g_handling = false;
}

}  // namespace vexo
