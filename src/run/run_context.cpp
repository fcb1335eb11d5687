#include "run/run_context.h"

#include <cstdarg>

#include "platform/format.h"
#include "source/lines.h"

namespace vexo {

RunContext::RunContext(Platform& p)
    : platform(p), console(*p.console), out(p.standardOutput), errors(*p.standardError) {}

bool ProgressDue(RunContext& rc) {
  if (!rc.platform.clockMs) return true;
  int64_t now = rc.platform.clockMs();
  if (rc.progressDrawnAt >= 0 && now - rc.progressDrawnAt < kProgressIntervalMs) return false;
  rc.progressDrawnAt = now;
  return true;
}

void ErrorPrintf(RunContext& rc, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = VFormat(fmt, ap);
  va_end(ap);
  rc.errors.Write(s);
  rc.errors.Flush();
}

void ConsolePrintf(RunContext& rc, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = VFormat(fmt, ap);
  va_end(ap);
  rc.console.Stream(s);
}

void WrapLine(RunContext& rc, const PageState& page, std::string& line, int16_t indentLevel) {
  WrapStyle style;
  style.textWidth = page.TextWidth;
  style.wrapIndent = page.WrapIndent;
  style.indentLevel = indentLevel;
  style.levelChar = rc.settings.mode == RunMode::Listing ? rc.config.vertical_line : ' ';
  style.tablength = rc.config.tablength;
  WrapText(style, line, rc.LineBuffer);
}

}  // namespace vexo
