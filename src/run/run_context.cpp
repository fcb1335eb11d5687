#include "run/run_context.h"

#include <cstdarg>

#include "platform/cp437.h"
#include "platform/format.h"
#include "source/lines.h"

namespace vexo {

RunContext::RunContext(Platform& p)
    : platform(p), console(*p.console), out(p.standardOutput), errors(*p.standardError) {}

void Emit(RunContext& rc, std::string_view text) {
  if (rc.utf8Users) {
    rc.out->Write(rc.utf8Users->ToUtf8(text));
  } else {
    rc.out->Write(text);
  }
}

void EmitRaw(RunContext& rc, std::string_view text) { rc.out->Write(text); }

std::string UsersText(const RunContext& rc, std::string_view text) {
  return rc.utf8Users ? rc.utf8Users->ToUtf8(text) : std::string(text);
}

std::string OwnText(const RunContext& rc, std::string_view text) {
  return rc.utf8Users ? Cp437ToUtf8(text) : std::string(text);
}

bool ProgressDue(RunContext& rc) {
  if (!rc.platform.clockMs) return true;
  int64_t now = rc.platform.clockMs();
  if (rc.progressDrawnAt >= 0 && now - rc.progressDrawnAt < kProgressIntervalMs) return false;
  rc.progressDrawnAt = now;
  return true;
}

void RemoveWorkFile(RunContext& rc) {
  if (!rc.workFilePath.empty()) RemoveIfSameFile(rc.workFilePath, rc.workFileId);
  rc.workFilePath.clear();
  rc.workFileId = FileStamp{};
  rc.workFileLock.Reset();
  rc.workFileUnnamed = false;
  rc.sourceStamp.reset();
}

void Printf(RunContext& rc, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = VFormat(fmt, ap);
  va_end(ap);
  Emit(rc, s);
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

void WrapLine(RunContext& rc, std::string& line) {
  WrapStyle style;
  style.textWidth = rc.page.TextWidth;
  style.wrapIndent = rc.page.WrapIndent;
  style.indentLevel = rc.IndentLevel;
  style.levelChar = rc.mode == RunMode::Listing ? rc.config.vertical_line : ' ';
  style.tablength = rc.config.tablength;
  int lines = WrapText(style, line, rc.LineBuffer);
  rc.page.LineCount = static_cast<int16_t>(rc.page.LineCount + lines);
}

}  // namespace vexo
