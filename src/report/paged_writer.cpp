/*
 * Sends report text to the current output and keeps a running total of line ends, from which the
 * page counters are worked out. An output must be in place before Write or WriteScreen, which use
 * it unchecked.
 */
#include "report/paged_writer.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <limits>

#include "platform/cp437.h"
#include "platform/format.h"

namespace vexo {

// The former output is closed before it is let go; the line counts carry on into the new one.
void PagedWriter::SendTo(std::unique_ptr<ReportOutput> output) {
  if (owned_) owned_->Close();
  owned_ = std::move(output);
  to_ = owned_.get();
}

void PagedWriter::CountLineEnds(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    const void* lf = std::memchr(at, '\n', static_cast<size_t>(end - at));
    if (!lf) break;
    ++written_;
    at = static_cast<const char*>(lf) + 1;
  }
}

void PagedWriter::Write(std::string_view text) {
  Count(text);
  to_->Write(text);
}

void PagedWriter::WriteScreen(std::string_view text) {
  Count(text);
  to_->WriteScreen(text);
}

void PagedWriter::Printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = VFormat(fmt, ap);
  va_end(ap);
  Emit(s);
}

std::string PagedWriter::UsersText(std::string_view text) const {
  return utf8Users ? utf8Users->ToUtf8(text) : std::string(text);
}

std::string PagedWriter::OwnText(std::string_view text) const {
  return utf8Users ? Cp437ToUtf8(text) : std::string(text);
}

int PagedWriter::Lines(LineCounter counter) const {
  int64_t n = written_ - start_[static_cast<size_t>(counter)];
  return static_cast<int>(std::clamp<int64_t>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Moves only this counter's start, never the total: with 100 line ends written, SetLines(7) stores
// 93, and five more make Lines give 12.
void PagedWriter::SetLines(int value, LineCounter counter) { start_[static_cast<size_t>(counter)] = written_ - value; }

}  // namespace vexo
