/*
 * Turns a list of tags into the text of a ctags or an Emacs TAGS file, and gathers class and
 * method tags from program text by looking at the first words of each line. The two writers pass
 * over tags with an empty name or an unwritable path. Tags from the scan carry no line text or
 * offset; these can be had from TagLineText, and must be in place before the Emacs writer runs,
 * since it copies both as they stand.
 */
#include "views/tags.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "source/lines.h"

namespace vexo {
namespace {

bool Writable(const std::string& path) { return path.find_first_of("\t\r\n") == std::string::npos && !path.empty(); }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only ASCII letters change and the length stays the same, so a position found in the result
    // fits the original text too.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

/// The word at `from` (letters, digits, '_'), or empty.
std::string_view WordAt(std::string_view line, size_t from) {
  // `from` may equal the line's length, which gives an empty word; beyond it substr throws.
  size_t end = from;
  while (end < line.size() && (IsAsciiLetter(static_cast<unsigned char>(line[end])) ||
                               IsAsciiDigit(static_cast<unsigned char>(line[end])) || line[end] == '_')) {
    ++end;
  }
  return line.substr(from, end - from);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) { return a.size() == b.size() && Upper(a) == Upper(b); }

}  // namespace

std::string CtagsFile(std::vector<Tag> tags, std::string_view version) {
  std::stable_sort(tags.begin(), tags.end(), [](const Tag& a, const Tag& b) {
    return std::tie(a.name, a.path, a.line) < std::tie(b.name, b.path, b.line);
  });
  std::string out =
      "!_TAG_FILE_FORMAT\t2\t/extended format/\n"
      "!_TAG_FILE_SORTED\t2\t/0=unsorted, 1=sorted, 2=foldcase/\n"
      "!_TAG_PROGRAM_NAME\tvexo\t//\n"
      "!_TAG_PROGRAM_VERSION\t";
  out.append(version);
  out += "\t//\n";
  for (const Tag& t : tags) {
    if (!Writable(t.path) || t.name.empty()) continue;
    // The line number serves as the search command, and the ;" after it makes vi take the rest as
    // a comment: FOO, a.prg, 12;" and f, parted by tabs.
    out += t.name + "\t" + t.path + "\t" + std::to_string(t.line) + ";\"\t" + static_cast<char>(t.kind);
    if (t.fileScope) out += "\tfile:";
    out += '\n';
  }
  return out;
}

std::string EtagsFile(const std::vector<Tag>& tags) {
  std::vector<std::string> order;
  // The map groups by path but iterates alphabetically, so `order` keeps the paths as first met.
  // The pointers stay good because `tags` is not changed here.
  std::map<std::string, std::vector<const Tag*>> byFile;
  for (const Tag& t : tags) {
    if (!Writable(t.path) || t.name.empty()) continue;
    auto [it, fresh] = byFile.try_emplace(t.path);
    if (fresh) order.push_back(t.path);
    it->second.push_back(&t);
  }
  std::string out;
  for (const std::string& path : order) {
    std::vector<const Tag*>& list = byFile[path];
    std::stable_sort(list.begin(), list.end(), [](const Tag* a, const Tag* b) { return a->line < b->line; });
    std::string section;
    for (const Tag* t : list) {
      section +=
          t->lineText + "\x7f" + t->name + "\x01" + std::to_string(t->line) + "," + std::to_string(t->offset) + "\n";
    }
    out += "\f\n";
    out += path;
    out += ',';
    out += std::to_string(section.size());
    out += '\n';
    out += section;
  }
  return out;
}

bool LooksLikeTagsFile(std::string_view start, bool etags) {
  return etags ? !start.empty() && start[0] == '\f' : start.substr(0, 6) == "!_TAG_";
}

std::vector<Tag> ClassTags(std::string_view text, const std::string& path) {
  std::vector<Tag> tags;
  uint32_t line = 0;
  while (!text.empty()) {
    // Counted before any `continue`, so skipped lines still number the later ones rightly.
    ++line;
    size_t end = text.find('\n');
    std::string_view l = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    size_t at = SkipBlanks(l);
    std::string_view first = WordAt(l, at);
    if (first.empty()) continue;
    size_t next = SkipBlanks(l, at + first.size());
    TagKind kind = TagKind::Class;
    if (EqualsIgnoringCase(first, "CREATE")) {
      std::string_view second = WordAt(l, next);
      if (!EqualsIgnoringCase(second, "CLASS")) continue;
      next = SkipBlanks(l, next + second.size());
    } else if (EqualsIgnoringCase(first, "METHOD")) {
      kind = TagKind::Method;
    } else if (!EqualsIgnoringCase(first, "CLASS")) {
      continue;
    }
    std::string_view name = WordAt(l, next);
    // WordAt also accepts a leading digit, which cannot begin a name here.
    if (name.empty() || (!IsAsciiLetter(static_cast<unsigned char>(name[0])) && name[0] != '_')) continue;
    Tag t;
    t.name = Upper(name);
    t.path = path;
    t.line = line;
    t.kind = kind;
    tags.push_back(std::move(t));
  }
  return tags;
}

std::string TagLineText(std::string_view text, uint32_t line, std::string_view name, uint64_t& offset) {
  offset = 0;
  for (uint32_t k = 1; k < line; ++k) {
    size_t nl = text.find('\n');
    // With fewer lines than asked for, the text is empty and `offset` stays at the last line
    // reached.
    if (nl == std::string_view::npos) return {};
    text.remove_prefix(nl + 1);
    offset += nl + 1;
  }
  std::string_view l = text.substr(0, text.find('\n'));
  const std::string upperLine = Upper(l), upperName = Upper(name);
  size_t at = name.empty() ? std::string::npos : upperLine.find(upperName);
  if (at != std::string::npos) l = l.substr(0, at + name.size());
  std::string out;
  // The limit counts bytes before control characters are dropped, a carriage return among them.
  for (char c : l.substr(0, 512)) {
    auto u = static_cast<unsigned char>(c);
    if ((u >= 32 && u != 127) || c == '\t') out += c;
  }
  return out;
}

}  // namespace vexo
