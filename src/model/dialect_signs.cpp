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

/// What the signs' scan makes of each character: most pass with one look.
enum CharKind : unsigned char { kPlain, kLineEnd, kBlank, kMark, kWordStart };
struct CharKinds {
  unsigned char of[256] = {};
  constexpr CharKinds() {
    for (int c = 0; c < 256; ++c) {
      if ((kNameCharClasses.of[c] & 1) != 0) of[c] = kWordStart;
    }
    of[static_cast<unsigned char>('\n')] = of[static_cast<unsigned char>('\r')] = kLineEnd;
    of[static_cast<unsigned char>(' ')] = of[static_cast<unsigned char>('\t')] = kBlank;
    for (char c : {':', '{', '#'}) of[static_cast<unsigned char>(c)] = kMark;
  }
};
constexpr CharKinds kCharKinds;

}  // namespace

DialectSign DialectSignsOfText(std::string_view text) {
  bool clipper = false;
  bool lineStart = true;  // only blanks since the line's start
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    const unsigned char kind = kCharKinds.of[static_cast<unsigned char>(c)];
    if (kind == kPlain) {
      lineStart = false;
      continue;
    }
    if (kind == kLineEnd) {
      lineStart = true;
      continue;
    }
    if (kind == kBlank) continue;
    const bool first = lineStart;
    lineStart = false;
    const char next = i + 1 < n ? text[i + 1] : '\0';
    if (kind == kMark) {
      if (c == ':' && next == ':') return DialectSign::Harbour;
      if (c == ':' && next == '=') clipper = true;
      if (c == '{') {
        size_t k = i + 1;
        while (k < n && (text[k] == ' ' || text[k] == '\t')) ++k;
        if (k + 1 < n && text[k] == '=' && text[k + 1] == '>') return DialectSign::Harbour;
      }
      if (c == '#' && first) {
        size_t k = i + 1;
        while (k < n && (text[k] == ' ' || text[k] == '\t')) ++k;
        if (WordAt(text, k, "include")) clipper = true;
      }
      continue;
    }
    // A whole word: looked at once, and passed over.
    size_t end = i + 1;
    while (end < n && IsNameChar(text[end])) ++end;
    const std::string_view word = text.substr(i, end - i);
    if (word.size() > 3 && (c == 'h' || c == 'H') && (next == 'b' || next == 'B') && word[2] == '_' && end < n &&
        text[end] == '(') {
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
