#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/console.h"

namespace vexo {
namespace {

/// The bytes a terminal console wrote to a pipe, read once it is closed.
class TerminalOnPipe {
 public:
  TerminalOnPipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_ = fds[0];
    console_ = std::make_unique<TerminalConsole>(fds[1], false);
  }
  ~TerminalOnPipe() {
    console_.reset();
    ::close(read_);
  }
  TerminalConsole& console() { return *console_; }
  /// Closes the console and gives everything it wrote.
  std::string Written() {
    console_.reset();
    std::string bytes;
    char buf[4096];
    for (ssize_t n; (n = ::read(read_, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
    return bytes;
  }

 private:
  int read_ = -1;
  std::unique_ptr<TerminalConsole> console_;
};

enum class Way { Stream, Direct };

struct Move {
  int row, col;  // where the cursor is set first
  Way way;
  std::string text;
  int endRow, endCol;  // where the text leaves it
  int scrolls;         // how many times the screen moves up
};

// Worked out from the rules: 25 rows (0-24) of 80 columns (0-79).
const Move kMoves[] = {
    {0, 0, Way::Stream, "abc", 0, 3, 0},
    {0, 78, Way::Stream, "xy", 1, 0, 0},   // the last column filled: the next row
    {0, 78, Way::Stream, "xyz", 1, 1, 0},  // and on along it
    {5, 10, Way::Stream, "\n", 6, 0, 0},   // a line end: the start of the next row
    {24, 5, Way::Stream, "\n", 24, 0, 1},  // on the bottom row it scrolls
    {24, 79, Way::Stream, "q", 24, 0, 1},  // so does the last cell of the screen
    {24, 0, Way::Stream, "\n\n\n", 24, 0, 3},
    {3, 7, Way::Stream, "\r", 3, 0, 0},
    {3, 2, Way::Stream, "\b\b\b", 3, 0, 0},  // never back past the first column
    {3, 2, Way::Stream, "\a", 3, 2, 0},
    {3, 2, Way::Stream, "ab\bc", 3, 4, 0},
    {0, 0, Way::Stream, std::string(80 * 25, '.'), 24, 0, 1},  // the whole screen, then one scroll
    {10, 79, Way::Direct, "a", 11, 0, 0},
    {24, 79, Way::Direct, "ab", 24, 1, 0},   // direct output stays on the bottom row
    {0, 0, Way::Direct, "\n\r\b", 0, 3, 0},  // where every byte is a character
    {-3, 200, Way::Stream, "", 0, 79, 0},    // a place off the screen is kept on it
    {30, -1, Way::Direct, "z", 24, 1, 0},
};

std::string Describe(const Move& m) {
  std::string text = m.text.size() > 8 ? m.text.substr(0, 8) + "..." : m.text;
  return "at " + std::to_string(m.row) + "," + std::to_string(m.col) +
         (m.way == Way::Stream ? " stream " : " direct ") + "\"" + text + "\"";
}

TEST(CursorModel, MovesAndWrites) {
  for (const Move& m : kMoves) {
    CursorModel cursor;
    cursor.Set(m.row, m.col);
    int scrolls = 0;
    for (char ch : m.text) {
      auto c = static_cast<unsigned char>(ch);
      CursorStep step = m.way == Way::Stream ? cursor.Stream(c) : cursor.Direct(c);
      scrolls += step.scroll ? 1 : 0;
    }
    EXPECT_EQ(cursor.Position().row, m.endRow) << Describe(m);
    EXPECT_EQ(cursor.Position().col, m.endCol) << Describe(m);
    EXPECT_EQ(scrolls, m.scrolls) << Describe(m);
  }
}

// The test double and the terminal take the same moves: the cursor each
// reports, and the terminal's scrolls (its only line ends, since it shows a
// control byte as a blank).
TEST(CursorModel, BothConsolesFollowIt) {
  for (const Move& m : kMoves) {
    VirtualConsole screen;
    TerminalOnPipe terminal;
    for (Console* con : {static_cast<Console*>(&screen), static_cast<Console*>(&terminal.console())}) {
      con->SetCursor(m.row, m.col);
      if (m.way == Way::Stream) {
        con->Stream(m.text);
      } else {
        con->Direct(m.text);
      }
      EXPECT_EQ(con->ReadCursor().row, m.endRow) << Describe(m);
      EXPECT_EQ(con->ReadCursor().col, m.endCol) << Describe(m);
    }
    std::string bytes = terminal.Written();
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), m.scrolls) << Describe(m);
  }
}

TEST(CursorModel, WhatTheStepsSay) {
  CursorModel cursor;
  cursor.Set(24, 79);
  CursorStep last = cursor.Stream('x');
  EXPECT_TRUE(last.put);
  EXPECT_EQ(last.at.row, 24);
  EXPECT_EQ(last.at.col, 79);
  EXPECT_TRUE(last.scroll);
  EXPECT_TRUE(last.moved);

  CursorStep plain = cursor.Stream('y');  // now at 24,0
  EXPECT_TRUE(plain.put);
  EXPECT_EQ(plain.at.col, 0);
  EXPECT_FALSE(plain.scroll);
  EXPECT_FALSE(plain.moved);

  CursorStep bell = cursor.Stream('\a');
  EXPECT_FALSE(bell.put || bell.scroll || bell.moved);
}

TEST(VirtualConsole, ScrollMovesTheRowsUp) {
  VirtualConsole con;
  con.Stream("top");
  con.SetCursor(23, 0);
  con.Stream("B");
  con.SetCursor(24, 78);
  con.Stream("CD");                             // fills the bottom row: the screen scrolls
  EXPECT_EQ(con.Row(0), std::string(80, ' '));  // "top" went off the screen
  EXPECT_EQ(con.At(22, 0, 2), "B ");
  EXPECT_EQ(con.At(23, 77, 3), " CD");
  EXPECT_EQ(con.Row(24), std::string(80, ' '));
  con.Direct("EF");  // at 24,0, no scroll
  EXPECT_EQ(con.At(24, 0, 3), "EF ");
  EXPECT_EQ(con.At(23, 78, 2), "CD");
}

TEST(TerminalConsole, DrawsTheStepsWithCursorAddressing) {
  TerminalOnPipe terminal;
  terminal.console().SetCursor(24, 79);  // no size known: the bottom 25 rows of 25
  terminal.console().Stream("q");
  terminal.console().Direct("\x01");
  // Set; the stream's start; the character; the scroll from the bottom row
  // and the cursor back at its start; the direct output's start and the
  // control byte shown as a blank.
  EXPECT_EQ(terminal.Written(),
            "\x1b[25;80H"
            "\x1b[25;80H"
            "q"
            "\x1b[25;1H\n"
            "\x1b[25;1H"
            "\x1b[25;1H"
            " ");
}

}  // namespace
}  // namespace vexo
