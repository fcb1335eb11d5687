#include "model/dialect_signs.h"

#include <memory>

#include "model/name_chars.h"
#include "platform/files.h"

namespace vexo {

namespace {

/// How much of a program file is looked at: the signs stand near the top
/// (the includes, the declarations, the first class), and a bounded look
/// keeps a large application's run as fast as without it.
constexpr size_t kLook = 4096;
/// The most program files looked at (an application shows its dialect in
/// most of its files).
constexpr size_t kMostFiles = 512;

/// The word at `i` of `text` (letter case ignored) is `word`, whole.
bool WordAt(std::string_view text, size_t i, std::string_view word) {
  if (i + word.size() > text.size()) return false;
  if (i > 0 && IsNameChar(text[i - 1])) return false;
  if (i + word.size() < text.size() && IsNameChar(text[i + word.size()])) return false;
  return EqualIgnoringCase(text.substr(i, word.size()), word);
}

bool EndsWithIgnoringCase(std::string_view name, std::string_view ext) {
  return name.size() >= ext.size() && EqualIgnoringCase(name.substr(name.size() - ext.size()), ext);
}

}  // namespace

DialectSign DialectSignsOfText(std::string_view text) {
  bool clipper = false;
  bool lineStart = true;  // only blanks since the line's start
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      lineStart = true;
      continue;
    }
    if (c == ' ' || c == '\t') continue;
    const bool first = lineStart;
    lineStart = false;
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == ':' && next == ':') return DialectSign::Harbour;
    if (c == ':' && next == '=') clipper = true;
    if (c == '{') {
      size_t k = i + 1;
      while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
      if (k + 1 < text.size() && text[k] == '=' && text[k + 1] == '>') return DialectSign::Harbour;
    }
    if (c == '#' && first) {
      size_t k = i + 1;
      while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
      if (WordAt(text, k, "include")) clipper = true;
    }
    if (!IsNameStart(c)) continue;
    // A whole word: looked at once, and passed over.
    size_t end = i + 1;
    while (end < text.size() && IsNameChar(text[end])) ++end;
    const std::string_view word = text.substr(i, end - i);
    if (word.size() > 3 && (c == 'h' || c == 'H') && (next == 'b' || next == 'B') && word[2] == '_' &&
        end < text.size() && text[end] == '(') {
      return DialectSign::Harbour;
    }
    if (word.size() == 8 && EqualIgnoringCase(word, "endclass")) return DialectSign::Harbour;
    if (first && (EqualIgnoringCase(word, "local") || EqualIgnoringCase(word, "static"))) clipper = true;
    i = end - 1;
  }
  return clipper ? DialectSign::Clipper : DialectSign::None;
}

DialectSign DialectSignsOf(const std::vector<std::string>& programPaths, const std::vector<std::string>& names) {
  bool clipper = false;
  for (const std::string& name : names) {
    for (std::string_view ext : {".hbp", ".hbm", ".hbc"}) {
      if (EndsWithIgnoringCase(name, ext)) return DialectSign::Harbour;
    }
    for (std::string_view ext : {".ch", ".rmk", ".lnk", ".clp"}) {
      if (EndsWithIgnoringCase(name, ext)) clipper = true;
    }
  }
  std::unique_ptr<char[]> room(new char[kLook]);
  size_t looked = 0;
  for (const std::string& path : programPaths) {
    if (++looked > kMostFiles) break;
    std::unique_ptr<InputFile> in = InputFile::Open(path, InputFile::Mode::Binary);
    if (!in) continue;
    const size_t got = in->Read(room.get(), kLook);
    const DialectSign sign = DialectSignsOfText(std::string_view(room.get(), got));
    if (sign == DialectSign::Harbour) return sign;
    clipper = clipper || sign == DialectSign::Clipper;
  }
  return clipper ? DialectSign::Clipper : DialectSign::None;
}

}  // namespace vexo
