// Where a TEXT ... ENDTEXT block starts and ends, as each report reads it.
// The rules differ on purpose, and each report keeps its own: the outputs
// users have (listings, reformatted files, reports) depend on them.
//  - The listing and the reformat look at a statement's first four
//    characters: "TEXT" starts a block (in TEXTMERGE, or a name that begins
//    so, too) and "ENDT" ends it.  A block's lines are written as they
//    stand, so taking a line for a block too readily only keeps it unchanged.
//  - The search, the tree chart, the program report and the model (the
//    last three through the statement table) look at the first word: TEXT
//    exactly starts a block; ENDTEXT, or its abbreviation of four letters or
//    more, ends it.
//    The search still searches that last line.
//  - The cross-reference looks at the first word's first seven characters:
//    one that begins with TEXT starts a block, one that begins with ENDTEXT
//    ends it.  The block's lines are left out of the table; the ENDTEXT line
//    itself is cross-referenced.
#pragma once
#include <string_view>

#include "source/text.h"

namespace vexo {

/// The listing's rule: the statement (from its first non-blank character)
/// begins with TEXT, in any case.
inline bool ListingTextStarts(std::string_view statement) {
  return statement.size() >= 4 && EqualIgnoringCase(statement.substr(0, 4), "text");
}
/// The listing's rule: the statement begins with ENDT, in any case.
inline bool ListingTextEnds(std::string_view statement) {
  return statement.size() >= 4 && EqualIgnoringCase(statement.substr(0, 4), "endt");
}

/// The cross-reference's rule: the first word (at most seven characters of
/// it) begins with TEXT.
inline bool XrefTextStarts(std::string_view firstWord) { return StartsWithIgnoringCase(firstWord, "text"); }
/// The cross-reference's rule: the first word begins with ENDTEXT.
inline bool XrefTextEnds(std::string_view firstWord) { return StartsWithIgnoringCase(firstWord, "endtext"); }

/// The word rule: a line's first word TEXT starts a block.
inline bool WordStartsText(std::string_view firstWord) { return EqualIgnoringCase(firstWord, "text"); }
/// The word rule: a line's first word ENDTEXT, or its abbreviation of four
/// letters or more, ends it.
inline bool WordEndsText(std::string_view firstWord) { return IsAbbreviationOf(firstWord, "endtext"); }

}  // namespace vexo
