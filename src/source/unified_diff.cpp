// The edit script pairs the texts' lines one to one when they have as many
// lines (the reformatter keeps every line a line: its changes are lines
// replaced in place), and otherwise replaces everything between the common
// first and last lines in one block.  Either way patch applies it; only the
// second may be longer than a shortest diff.
#include "source/unified_diff.h"

#include <algorithm>
#include <vector>

namespace vexo {
namespace {

std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

/// Lines [oldFrom, oldFrom + oldCount) of the old text become lines
/// [newFrom, newFrom + newCount) of the new one.
struct Block {
  size_t oldFrom, oldCount, newFrom, newCount;
};

std::vector<Block> Blocks(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  std::vector<Block> blocks;
  if (a.size() == b.size()) {
    for (size_t i = 0; i < a.size();) {
      if (a[i] == b[i]) {
        ++i;
        continue;
      }
      size_t from = i;
      while (i < a.size() && a[i] != b[i]) ++i;
      blocks.push_back(Block{from, i - from, from, i - from});
    }
    return blocks;
  }
  size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  blocks.push_back(Block{head, a.size() - head - tail, head, b.size() - head - tail});
  return blocks;
}

void AppendName(std::string& out, const std::string& name) {
  bool plain = std::none_of(name.begin(), name.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return c < 32 || c == 127 || c == '"' || c == '\\';
  });
  if (plain) {
    out += name;
    return;
  }
  out += '"';
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      default:
        if (c < 32 || c == 127) {
          out += '\\';
          out += static_cast<char>('0' + ((c >> 6) & 7));
          out += static_cast<char>('0' + ((c >> 3) & 7));
          out += static_cast<char>('0' + (c & 7));
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void AppendLine(std::string& out, char mark, std::string_view line) {
  out += mark;
  out.append(line);
  if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

/// "-3,4" as the hunk line writes it: a range of one line has no count, an
/// empty range names the line before it.
void AppendRange(std::string& out, char sign, size_t from, size_t count) {
  out += sign;
  out += std::to_string(count == 0 ? from : from + 1);
  if (count != 1) out += "," + std::to_string(count);
}

}  // namespace

std::string UnifiedDiff(std::string_view oldText, std::string_view newText, const std::string& name,
                        const std::string& newLabel, int context) {
  const std::vector<std::string_view> a = LinesOf(oldText), b = LinesOf(newText);
  const std::vector<Block> blocks = Blocks(a, b);
  if (blocks.empty()) return {};
  const size_t around = static_cast<size_t>(std::max(context, 0));
  std::string out = "--- ";
  AppendName(out, name);
  out += "\n+++ ";
  AppendName(out, name);
  if (!newLabel.empty()) out += "\t" + newLabel;
  out += '\n';
  for (size_t first = 0; first < blocks.size();) {
    // A hunk takes the blocks whose context runs together.
    size_t last = first;
    while (last + 1 < blocks.size() &&
           blocks[last + 1].oldFrom - (blocks[last].oldFrom + blocks[last].oldCount) <= 2 * around) {
      ++last;
    }
    const Block& f = blocks[first];
    const Block& l = blocks[last];
    size_t lead = std::min(around, f.oldFrom);
    size_t trail = std::min(around, a.size() - (l.oldFrom + l.oldCount));
    size_t oldFrom = f.oldFrom - lead, newFrom = f.newFrom - lead;
    size_t oldEnd = l.oldFrom + l.oldCount + trail, newEnd = l.newFrom + l.newCount + trail;
    out += "@@ ";
    AppendRange(out, '-', oldFrom, oldEnd - oldFrom);
    out += ' ';
    AppendRange(out, '+', newFrom, newEnd - newFrom);
    out += " @@\n";
    size_t at = oldFrom;
    for (size_t k = first; k <= last; ++k) {
      const Block& block = blocks[k];
      for (; at < block.oldFrom; ++at) AppendLine(out, ' ', a[at]);
      for (size_t i = 0; i < block.oldCount; ++i) AppendLine(out, '-', a[block.oldFrom + i]);
      for (size_t i = 0; i < block.newCount; ++i) AppendLine(out, '+', b[block.newFrom + i]);
      at = block.oldFrom + block.oldCount;
    }
    for (; at < oldEnd; ++at) AppendLine(out, ' ', a[at]);
    first = last + 1;
  }
  return out;
}

}  // namespace vexo
