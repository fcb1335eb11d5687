// The S run: every line of a file that holds the search text, blanks and
// letter case ignored, with its line number.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <optional>
#include <string>
#include <string_view>

#include "platform/format.h"
#include "programs/programs.h"
#include "report/page.h"
#include "run/run_context.h"
#include "source/lines.h"
#include "source/text_blocks.h"

namespace vexo {

namespace {

/// The text without white space, in capitals.
std::string Squeezed(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (char c : text) {
    if (!IsWhite(static_cast<unsigned char>(c))) key += UpperChar(c);
  }
  return key;
}

/// The line as the search compares it, into `key`: no white space, cut
/// before an inline comment ("&&"), in capitals.
void LineKey(std::string_view line, std::string& key) {
  // Written into room for the whole line, then cut to what was written.
  key.resize(line.size());
  char* out = key.data();
  size_t n = 0;
  for (char c : line) {
    if (IsWhite(static_cast<unsigned char>(c))) continue;
    if (c == '&' && n > 0 && out[n - 1] == '&') {
      --n;
      break;
    }
    out[n++] = UpperChar(c);
  }
  key.resize(n);
}

/// The place of the first of `a` and `b` at or after `from` in `text`, or
/// the text's size.
size_t FirstOfTwo(std::string_view text, size_t from, char a, char b) {
  size_t n = from;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  auto hits = [&](size_t at) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb))));
  };
  for (; n + 16 <= text.size(); n += 16) {
    if (unsigned mask = hits(n)) return n + static_cast<size_t>(__builtin_ctz(mask));
  }
  if (n < text.size() && text.size() >= 16) {
    // The last sixteen bytes, those before `n` left out.
    const size_t last = text.size() - 16;
    unsigned mask = hits(last) >> (n - last) << (n - last);
    return mask ? last + static_cast<size_t>(__builtin_ctz(mask)) : text.size();
  }
#endif
  while (n < text.size() && text[n] != a && text[n] != b) ++n;
  return n;
}

/// False when the line cannot hold the key (a test far cheaper than the
/// key): the key's first character is nowhere in the line in either letter
/// case, or, for a longer key, never followed, past white space, by its
/// second.
bool MayHold(std::string_view line, std::string_view key) {
  if (key.empty()) return true;
  const char a = key[0], al = LowerChar(a);
  if (key.size() == 1) return FirstOfTwo(line, 0, a, al) < line.size();
  const char b = key[1], bl = LowerChar(b);
  for (size_t i = FirstOfTwo(line, 0, a, al); i < line.size(); i = FirstOfTwo(line, i + 1, a, al)) {
    size_t j = SkipBlanks(line, i + 1);
    if (j < line.size() && (line[j] == b || line[j] == bl)) return true;
  }
  return false;
}

/// Tab, CR, "(", backslash, "=", ":", blank and line feed end a word.
constexpr struct WordDelimiters {
  bool of[256] = {};
  constexpr WordDelimiters() {
    for (char c : {'\t', '\r', '(', '\\', '=', ':', ' ', '\n'}) of[static_cast<unsigned char>(c)] = true;
  }
} kWordDelimiters;

bool IsDelimiter(char c) { return kWordDelimiters.of[static_cast<unsigned char>(c)]; }

/// The first word of a text: the first run of characters that are not
/// word delimiters, after any delimiters at its start; cut at `most`
/// characters (a word is only ever compared with a shorter one).
std::optional<std::string_view> FirstWord(std::string_view text, size_t most) {
  size_t start = 0;
  while (start < text.size() && IsDelimiter(text[start])) ++start;
  if (start == text.size()) return std::nullopt;
  size_t end = start;
  while (end < text.size() && end - start < most && !IsDelimiter(text[end])) ++end;
  return text.substr(start, end - start);
}

bool IsWord(std::optional<std::string_view> word, std::string_view lower) {
  return word && EqualIgnoringCase(*word, lower);
}

/// The line that ends a TEXT block: ENDTEXT, whole or cut to at least four
/// letters, first on the line in any case.
bool IsEndText(std::string_view line) {
  size_t start = SkipBlanks(line);
  if (start >= line.size() || (line[start] != 'e' && line[start] != 'E')) return false;
  std::optional<std::string_view> word = FirstWord(line.substr(start), 8);  // ENDTEXT has seven letters
  return word && WordEndsText(*word);
}

}  // namespace

void SearchPageBreak(RunContext& rc, PagedWriter& w) { PageBreak(rc, w, PagedReport::Search); }

void SearchFile(RunContext& rc, PagedWriter& w, const std::string& text) {
  PageState& page = w.page;
  const std::string searchKey = Squeezed(text);
  page.PageNumber = 1;
  page.WrapIndent = 6;

  InputFile& in = *rc.file.input;
  bool titled = false;
  // Line numbers are not cut to 16 bits: a long file keeps true numbers.
  uint64_t number = 0;
  std::string line;
  std::string key;
  while (in.ReadLine(line, kLinePiece)) {
    ++number;
    size_t start = SkipBlanks(line);
    std::string_view rest = std::string_view(line).substr(start);
    if (rest.size() < 2 || rest[0] == '*' || rest[0] == '@') continue;
    std::optional<std::string_view> word = FirstWord(rest, 5);  // NOTE and TEXT have four letters
    if (IsWord(word, "note")) continue;
    if (word && WordStartsText(*word)) {
      // The block is passed over up to its ENDTEXT line, which is searched.
      bool ended = false;
      while (in.ReadLine(line, kLinePiece)) {
        ++number;
        if (IsEndText(line)) {
          ended = true;
          break;
        }
      }
      if (!ended) break;
      start = SkipBlanks(line);
    }

    if (!MayHold(line, searchKey)) continue;
    LineKey(line, key);
    if (key.find(searchKey) == std::string::npos) continue;
    if (!titled) {
      PrintFileTitle(rc, w, FileTitle::Search);
      w.Printf("Search string: %s\n\n", text.c_str());
      // The page counts the title, not the search string's lines.
      w.SetLines(7);
      titled = true;
    }
    std::string shown = line.substr(start);
    WrapLine(rc, w.page, shown);
    std::string prefix;
    AppendDecimal(prefix, static_cast<long long>(number), 4);
    prefix += "  ";
    w.Emit(prefix);
    w.Emit(rc.LineBuffer);
    // Each line found keeps a line of room beyond the lines it writes.
    w.KeepRoom(1);
    if (rc.settings.ToPrinter) SearchPageBreak(rc, w);
  }

  if (rc.settings.ToPrinter && titled) w.Emit("\f");
  w.Flush();
  rc.errors.Flush();
}

}  // namespace vexo
