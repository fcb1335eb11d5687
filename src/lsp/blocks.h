// The structure of a program's text as the editor folds it: control
// structures and their closing words, TEXT blocks, runs of comment lines,
// and the structures that are not closed or close nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "lsp/text.h"

namespace vexo {

enum class BlockKind { If, While, Case, For, Sequence, Switch, With, Try, Text, Comment };

/// A block from its opening line to its closing line (lines from 0).
struct Block {
  BlockKind kind = BlockKind::If;
  uint32_t first = 0;
  uint32_t last = 0;
};

/// A structure left open or a closing word with nothing to close: its
/// line (from 0), the column of its word, the word's length, the message.
struct BlockProblem {
  uint32_t line = 0;
  size_t column = 0;
  size_t length = 0;
  std::string message;
};

struct Blocks {
  std::vector<Block> blocks;  // in the order they close
  std::vector<BlockProblem> problems;
};

/// The blocks of a program's text.  A structure opens and closes by the
/// first words of statements (abbreviated to four letters as the
/// interpreters take them; statements a ';' inside a line parts count
/// each); END closes any; a PROCEDURE, FUNCTION or METHOD line and the end
/// of the text leave open structures unclosed.  Lines inside TEXT blocks,
/// comments, the branches after the first of an #if, #ifdef or #ifndef
/// and C code between #pragma BEGINDUMP and ENDDUMP are not read for
/// statements.
Blocks FindBlocks(const SourceText& text);

/// The first word of a structure's opening statement ("IF", "DO WHILE").
const char* OpeningWords(BlockKind kind);

}  // namespace vexo
