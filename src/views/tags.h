// Tags files for editors: the ctags file Vim and universal-ctags read
// (extended format) and the TAGS file of Emacs.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

/// What a tag names; its letter is the kind field of a ctags line.
enum class TagKind : char {
  Routine = 'f',   // a program, procedure or function
  Method = 'm',    // METHOD
  Class = 'c',     // CLASS, CREATE CLASS
  Public = 'v',    // a PUBLIC variable
  Database = 'd',  // a database file
  Index = 'i',     // an index file or a tag of a multiple index
};

struct Tag {
  std::string name;  // in capitals
  std::string path;  // the file, relative to the tags file's directory
  uint32_t line = 1;
  TagKind kind = TagKind::Routine;
  bool fileScope = false;  // STATIC: known only in its own file
  /// Emacs: the text of the line up to the end of the name, and the byte
  /// offset of the line in its file.
  std::string lineText;
  uint64_t offset = 0;
};

/// The ctags file: the "!_TAG_" header lines, then one line a tag, sorted by
/// name (the names are capitals, so byte order is the case-folded order the
/// header announces), then path and line.  A tag whose path holds a tab or
/// a line end cannot be written and is left out.
std::string CtagsFile(std::vector<Tag> tags, std::string_view version);

/// The Emacs TAGS file: a section for each file, in the order the files
/// first appear in `tags`, each a form feed line, "path,size" and its tags
/// in line order.
std::string EtagsFile(const std::vector<Tag>& tags);

/// Whether `start`, the first bytes of an existing file, is a tags file of
/// that kind: "!_TAG_" for ctags, a form feed for etags.
bool LooksLikeTagsFile(std::string_view start, bool etags);

/// The tags a program's text defines that the model does not: CLASS and
/// CREATE CLASS names, METHOD names; `path` goes into each.
std::vector<Tag> ClassTags(std::string_view text, const std::string& path);

/// The text of line `line` (1 for the first) of `text` up to the end of
/// `name` where the line holds it (letter case ignored), else the whole
/// line; control characters taken out.  `offset` receives the line's byte
/// offset.
std::string TagLineText(std::string_view text, uint32_t line, std::string_view name, uint64_t& offset);

}  // namespace vexo
