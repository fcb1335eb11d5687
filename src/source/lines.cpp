#include "source/lines.h"

#include <algorithm>

namespace vexo {

int AllBlank(std::string_view text) {
  if (text.empty()) return 0;
  size_t n = std::min<size_t>(text.size(), 255);
  for (size_t i = 0; i < n; ++i) {
    if (text[i] != ' ') return 0;
  }
  return static_cast<int>(n);
}

void RemoveChar(std::string& text, char c) { text.erase(std::remove(text.begin(), text.end(), c), text.end()); }

namespace {

constexpr std::string_view kWrapBreakSet = " +&.,?;:+*/!@#$-=[()\r\n\t";

bool IsBreak(char c) { return c != '\0' && kWrapBreakSet.find(c) != std::string_view::npos; }

bool IsLineWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

int WrapText(const WrapStyle& style, std::string& line, std::string& out) {
  int lines = 0;
  out.clear();
  size_t lastLf = line.rfind('\n');
  if (lastLf != std::string::npos) line.erase(lastLf);
  // The line is C text: it ends at a NUL byte.
  size_t nul = line.find('\0');
  std::string_view src(line.data(), std::min({line.size(), nul, size_t{500}}));
  ++lines;

  // The indent of the continuation lines, made when the line first breaks.
  std::string indent;
  bool indentMade = false;
  auto appendIndent = [&] {
    if (!indentMade) {
      indent.assign(static_cast<size_t>(std::max<int>(style.wrapIndent, 0)), ' ');
      std::string levelStep(1, style.levelChar);
      levelStep.append(static_cast<size_t>(std::max<int>(style.tablength - 1, 0)), ' ');
      for (int l = 0; l < style.indentLevel; ++l) indent += levelStep;
      indentMade = true;
    }
    out += indent;
  };

  const long tw = style.textWidth;
  size_t pos = 0;
  long startCount = 0;  // count of the first character of the output line
  while (pos < src.size()) {
    // The character at pos + k has the count startCount + k; the first with a
    // count above TextWidth triggers the break (at least one character stays).
    long firstOver = std::max<long>(tw - startCount + 1, 1);
    size_t j = pos + static_cast<size_t>(firstOver);
    if (j >= src.size()) {
      out.append(src.substr(pos));
      break;
    }
    if (src[j] == '\n') {
      out.append(src.substr(pos, j - pos + 1));
      out += '\n';
      return lines;
    }
    long lowK = std::max<long>(tw - 12 - startCount, 1);
    size_t low = pos + static_cast<size_t>(lowK);
    size_t brk = std::string_view::npos;
    for (size_t i = j + 1; i-- > low;) {
      if (IsBreak(src[i])) {
        brk = i;
        break;
      }
    }
    bool hard = brk == std::string_view::npos;
    if (hard) brk = pos + static_cast<size_t>(std::max<long>(tw - startCount, 1));
    out.append(src.substr(pos, brk - pos));
    out += '\n';
    ++lines;
    appendIndent();
    pos = brk;
    if (!hard && IsLineWhite(src[pos])) {
      while (pos < src.size() && IsWhite(static_cast<unsigned char>(src[pos]))) ++pos;
    }
    startCount = 1;
  }
  out += '\n';
  return lines;
}

}  // namespace vexo
