// The console: a text screen of 25 rows (0-24) and 80 columns (0-79) with a
// cursor, reached by the console stream (line ends move to the next row and
// scroll at the bottom, a backspace moves back on the row) and by direct
// output (written at the cursor, never scrolling).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

struct CursorPos {
  int row = 0;
  int col = 0;
};

/// What one byte did to the screen, as the cursor model tells it: the
/// console that draws the screen acts on it in this order.
struct CursorStep {
  bool put = false;     // the byte is a character drawn at `at`
  CursorPos at;         // where the cursor stood before the byte
  bool scroll = false;  // the screen then moved up one row (the bottom row left empty)
  bool moved = false;   // the cursor then went somewhere other than the next column
};

/// The cursor of the 25 x 80 screen: the one rule for where the console
/// stream and direct output leave it, taken by every console so that none
/// can drift from another.
///   stream: a character is drawn and the cursor moves one column; past the
///     last column it goes to the start of the next row, and from the bottom
///     row the screen scrolls; a line end does the same at once; a carriage
///     return goes to the start of the row; a backspace moves back one
///     column (not past the first); a bell does nothing.
///   direct: every byte is a character, and past the last column the cursor
///     goes to the start of the next row but stays on the bottom row (the
///     screen never scrolls).
class CursorModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  CursorPos Position() const { return at_; }
  /// Sets the cursor, kept on the screen.
  void Set(int row, int col);
  CursorStep Stream(unsigned char c);
  CursorStep Direct(unsigned char c);

 private:
  /// To the start of the next row; from the bottom row the screen scrolls
  /// when `scrolls`, else the cursor stays on it.
  void NextRow(bool scrolls, CursorStep& step);
  CursorPos at_;
};

class Console {
 public:
  static constexpr int kRows = CursorModel::kRows;
  static constexpr int kCols = CursorModel::kCols;

  virtual ~Console() = default;
  virtual void SetCursor(int row, int col) = 0;
  virtual CursorPos ReadCursor() = 0;
  virtual uint16_t ReadCursorShape() { return 0x0607; }
  virtual void SetCursorShape(uint16_t) {}
  /// Text through the console stream.
  virtual void Stream(std::string_view text) = 0;
  /// Text by direct output at the cursor.
  virtual void Direct(std::string_view text) = 0;
  /// A message the user must see even where nothing positional can be drawn
  /// (no terminal): the plain console writes it as a line on standard error;
  /// the screen consoles show it through their positional texts and ignore it.
  virtual void Notice(std::string_view) {}
};

/// A 25 x 80 cell screen in memory, for tests and for runs without output;
/// its cursor moves by the same model as the terminal's.
class VirtualConsole : public Console {
 public:
  VirtualConsole();
  void SetCursor(int row, int col) override;
  CursorPos ReadCursor() override { return cursor_.Position(); }
  uint16_t ReadCursorShape() override { return shape_; }
  void SetCursorShape(uint16_t s) override { shape_ = s; }
  void Stream(std::string_view text) override;
  void Direct(std::string_view text) override;
  void Notice(std::string_view text) override { notices_.emplace_back(text); }

  /// The text of one row (80 bytes, blanks where nothing was written).
  std::string Row(int row) const;
  /// `len` characters of a row from a column.
  std::string At(int row, int col, int len) const;
  const std::vector<std::string>& Notices() const { return notices_; }
  /// Everything that went through the console stream, in order.
  const std::string& StreamLog() const { return streamLog_; }
  /// The text of the last write (stream or direct) that began at a position;
  /// what stands there now may have scrolled away since.
  std::string WrittenAt(int row, int col) const;
  /// Every write with the position where it began.
  const std::vector<std::pair<CursorPos, std::string>>& Writes() const { return writes_; }

 private:
  /// Draws what one byte did.
  void Apply(const CursorStep& step, unsigned char c);
  /// The cell at a position on the screen (rows and columns from 0).
  char& Cell(CursorPos at) { return cells_[static_cast<size_t>(at.row)][static_cast<size_t>(at.col)]; }
  std::vector<std::string> cells_;
  CursorModel cursor_;
  uint16_t shape_ = 0x0607;
  std::vector<std::string> notices_;
  std::string streamLog_;
  std::vector<std::pair<CursorPos, std::string>> writes_;
};

/// Without a terminal: nothing positional, messages as plain lines on
/// standard error.
class PlainConsole : public Console {
 public:
  void SetCursor(int, int) override {}
  CursorPos ReadCursor() override { return {}; }
  void Stream(std::string_view) override {}
  void Direct(std::string_view) override {}
  void Notice(std::string_view text) override;
};

/// The controlling terminal: the 25 x 80 screen is anchored to the bottom 25
/// rows of the terminal and reached with ANSI cursor addressing.  The cursor is
/// the cursor model's, never asked of the terminal.
class TerminalConsole : public Console {
 public:
  /// Takes ownership of the open descriptor of the terminal.
  TerminalConsole(int fd, bool utf8);
  ~TerminalConsole() override;
  void SetCursor(int row, int col) override;
  CursorPos ReadCursor() override { return cursor_.Position(); }
  void Stream(std::string_view text) override;
  void Direct(std::string_view text) override;

 private:
  /// Draws what one byte did.
  void Apply(const CursorStep& step, unsigned char c);
  void Emit(std::string_view bytes);
  void EmitChar(unsigned char c);
  void MoveTo(CursorPos at);
  int fd_;
  bool utf8_;
  int termRows_ = 25;
  CursorModel cursor_;
};

/// Whether a terminal of the type `term` ($TERM) is drawn on: not when the
/// type is unset, empty or "dumb".
bool TerminalDrawsBox(const char* term);

/// Opens the console of a real run: the terminal when /dev/tty opens and
/// $TERM allows drawing, the plain console otherwise.
std::unique_ptr<Console> OpenSystemConsole();

}  // namespace vexo
