/*
 * Keeps a text screen of fixed size and draws on it, in memory or on a terminal. Each byte of a
 * text goes to the console's own CursorModel, which moves its position and returns a CursorStep;
 * Apply then draws from that step, so both drawing consoles place text by the same rule. They poll
 * for a break before they change anything, because the handler may end the run by throwing.
 * OpenSystemConsole chooses between the terminal and plain lines on standard error.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/brk.h"
#include "platform/cp437.h"
#include "platform/format.h"

namespace vexo {

// ---- the cursor -------------------------------------------------------------

void CursorModel::Set(int row, int col) { at_ = {std::clamp(row, 0, kRows - 1), std::clamp(col, 0, kCols - 1)}; }

void CursorModel::NextRow(bool scrolls, CursorStep& step) {
  step.moved = true;
  at_.col = 0;
  if (at_.row < kRows - 1) {
    ++at_.row;
  } else {
    // The row stays 24: either the contents move up under the cursor, or direct output goes on
    // over the same row from column 0.
    step.scroll = scrolls;
  }
}

CursorStep CursorModel::Stream(unsigned char c) {
  CursorStep step;
  // Taken before the move, since the character belongs where the cursor stood, not where it goes
  // next.
  step.at = at_;
  switch (c) {
    case '\n': NextRow(true, step); break;
    case '\r':
      at_.col = 0;
      step.moved = true;
      break;
    case '\b':
      if (at_.col > 0) --at_.col;
      step.moved = true;
      break;
    case '\a': break;
    default:
      step.put = true;
      // Column 80 lasts only until NextRow resets it: a character at row 3, column 79 leaves the
      // cursor at row 4, column 0.
      if (++at_.col >= kCols) NextRow(true, step);
  }
  return step;
}

CursorStep CursorModel::Direct(unsigned char) {
  CursorStep step;
  step.at = at_;
  step.put = true;
  if (++at_.col >= kCols) NextRow(false, step);
  return step;
}

// ---- virtual screen --------------------------------------------------------

VirtualConsole::VirtualConsole() : cells_(kRows, std::string(kCols, ' ')) {}

void VirtualConsole::SetCursor(int row, int col) {
  PollBreak();
  cursor_.Set(row, col);
}

void VirtualConsole::Apply(const CursorStep& step, unsigned char c) {
  // Drawing comes before scrolling: a character at row 24, column 79 must land on the old bottom
  // row, or it would end up on the new blank one.
  if (step.put) Cell(step.at) = static_cast<char>(c);
  if (step.scroll) {
    cells_.erase(cells_.begin());
    cells_.emplace_back(kCols, ' ');
  }
}

void VirtualConsole::Stream(std::string_view text) {
  PollBreak();
  streamLog_.append(text);
  // Logged before the loop, while the cursor still stands where the text begins; WrittenAt
  // searches by that position.
  writes_.push_back({cursor_.Position(), std::string(text)});
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    Apply(cursor_.Stream(c), c);
  }
}

void VirtualConsole::Direct(std::string_view text) {
  PollBreak();
  writes_.push_back({cursor_.Position(), std::string(text)});
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    Apply(cursor_.Direct(c), c);
  }
}

std::string VirtualConsole::WrittenAt(int row, int col) const {
  for (auto it = writes_.rbegin(); it != writes_.rend(); ++it) {
    if (it->first.row == row && it->first.col == col) return it->second;
  }
  // An empty result can also mean that the last write there was an empty text.
  return {};
}

std::string VirtualConsole::Row(int row) const {
  if (row < 0 || row >= kRows) return {};
  return cells_[static_cast<size_t>(row)];
}

std::string VirtualConsole::At(int row, int col, int len) const {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols || len < 0) return {};
  // substr stops at the end of the row, so column 75 with length 10 gives 5 characters.
  return cells_[static_cast<size_t>(row)].substr(static_cast<size_t>(col), static_cast<size_t>(len));
}

// ---- plain lines on standard error -----------------------------------------

void PlainConsole::Notice(std::string_view text) {
  PollBreak();
  // Code page 437 text, shown as Unicode where the locale is UTF-8.
  std::string line = LocaleIsUtf8() ? Cp437ToUtf8(text) : std::string(text);
  line += '\n';
  // Standard error is where failures are told: one it cannot take is not told.
  (void)std::fwrite(line.data(), 1, line.size(), stderr);
  (void)std::fflush(stderr);
}

// ---- the terminal ----------------------------------------------------------

TerminalConsole::TerminalConsole(int fd, bool utf8) : fd_(fd), utf8_(utf8) {
  struct winsize ws {};
  // Without a usable size termRows_ keeps its 25. The size is read only here, so a later resize
  // does not move the screen.
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) termRows_ = ws.ws_row;
}

TerminalConsole::~TerminalConsole() { ::close(fd_); }

void TerminalConsole::Emit(std::string_view bytes) {
  // A short write goes round again with the rest; an error or a zero result drops what is left,
  // and the caller is not told.
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Each byte has to fill one column, or the terminal would fall out of step with the cursor model.
// Without UTF-8 a byte from 128 up is sent unchanged.
void TerminalConsole::EmitChar(unsigned char c) {
  if (c >= 128 && utf8_) {
    Emit(Cp437ToUtf8(std::string_view(reinterpret_cast<const char*>(&c), 1)));
  } else if (c < 32 || c == 127) {
    Emit(" ");  // control bytes would move the terminal's own cursor
  } else {
    char ch = static_cast<char>(c);
    Emit(std::string_view(&ch, 1));
  }
}

void TerminalConsole::MoveTo(CursorPos at) {
  int termRow = termRows_ - kRows + at.row + 1;
  if (termRow < 1) termRow = 1;
  Emit(Format("\x1b[%d;%dH", termRow, at.col + 1));
}

void TerminalConsole::SetCursor(int row, int col) {
  PollBreak();
  cursor_.Set(row, col);
  MoveTo(cursor_.Position());
}

void TerminalConsole::Apply(const CursorStep& step, unsigned char c) {
  if (step.put) EmitChar(c);
  if (step.scroll) {
    // A line end on the bottom row of the terminal scrolls it.
    MoveTo({kRows - 1, 0});
    Emit("\n");
  }
  if (step.moved) MoveTo(cursor_.Position());
}

void TerminalConsole::Stream(std::string_view text) {
  PollBreak();
  MoveTo(cursor_.Position());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    Apply(cursor_.Stream(c), c);
  }
}

void TerminalConsole::Direct(std::string_view text) {
  PollBreak();
  MoveTo(cursor_.Position());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    Apply(cursor_.Direct(c), c);
  }
}

bool TerminalDrawsBox(const char* term) { return term && *term && std::string_view(term) != "dumb"; }

std::unique_ptr<Console> OpenSystemConsole() {
  // A report that goes into a pipe usually ends on the same terminal: the
  // box would be drawn over it, so the plain messages are used.
  struct stat out {};
  if (::fstat(STDOUT_FILENO, &out) == 0 && (S_ISFIFO(out.st_mode) || S_ISSOCK(out.st_mode))) {
    return std::make_unique<PlainConsole>();
  }
  if (!TerminalDrawsBox(std::getenv("TERM"))) return std::make_unique<PlainConsole>();
  // Opened by its own name, so the terminal is reached even when standard output goes to a file.
  int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  // The console now owns the descriptor and closes it in its destructor; one that is no terminal
  // is closed here instead.
  if (fd >= 0 && isatty(fd)) return std::make_unique<TerminalConsole>(fd, LocaleIsUtf8());
  if (fd >= 0) ::close(fd);
  return std::make_unique<PlainConsole>();
}

}  // namespace vexo
