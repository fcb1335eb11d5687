// The words of the dialect's statements: one table of every command word the
// readers of program text know, with the statement it begins and which
// reader takes it.  A reader looks a word up through an index of the rows it
// takes, made from the table when the program is compiled, and reads the
// statement by its kind.  Every reader takes a command word whole or
// abbreviated to four letters or more, letter case ignored.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "source/text.h"

namespace vexo {

/// The statement a word begins (or, after SET, ON or DO, the word of the
/// statement it stands for).
enum class StatementKind : uint8_t {
  Accept,
  Alternate,
  Announce,
  Append,
  Average,
  Call,
  Case,
  Catalog,
  Clear,
  Close,
  Copy,
  Count,
  Declare,
  Dimension,
  Do,
  Dynamic,
  Else,
  ElseIf,
  EndCase,
  EndDo,
  EndIf,
  EndSwitch,
  EndText,
  Error,
  Exit,
  Export,
  External,
  Field,
  For,
  Format,
  Function,
  If,
  Import,
  Index,
  Init,
  Input,
  Key,
  Label,
  Load,
  Local,
  Memvar,
  Menu,
  Next,
  On,
  Otherwise,
  Page,
  Parameters,
  Private,
  Procedure,
  Public,
  ReadError,
  Recover,
  Release,
  Replace,
  Report,
  Request,
  Restore,
  Return,
  Run,
  Save,
  Select,
  Selection,
  Set,
  Static,
  Store,
  Sum,
  Switch,
  Text,
  Thread,
  Until,
  Use,
  View,
  Wait,
  While,
  With,
};

/// Where the word stands: first in the statement, or the word after SET,
/// ON or DO.
enum class After : uint8_t { Nothing, Set, On, Do };

/// What the cross-reference does with a line that holds the word.
enum class XrefRule : uint8_t {
  Reads,       // nothing special
  PassesLine,  // a line that begins with it holds no names (a heading, a DO)
  EndsLine,    // that, and wherever it stands no name after it counts
};

/// One command word and the readers that take it.  Where the readers' rules
/// differ the column named after the reader says its own.
struct StatementWord {
  std::string_view word;  // in small letters
  After after;
  StatementKind kind;
  bool model;             // the model reads the statement's references
  bool names;             // the names scan reads it as a command
  bool tree;              // the tree chart's collector reads it
  XrefRule xref;          // the cross-reference
  uint8_t programReport;  // the program report's class of the word, 0 none
  bool modelDeclaration;  // the whole word may stand before a file's first routine
  bool modelControl;      // a control statement: IF (x) calls nothing
};

// The program report's classes of a word.
inline constexpr uint8_t kProgramIndexFile = 1;
inline constexpr uint8_t kProgramProcedure = 2;
inline constexpr uint8_t kProgramForm = 3;
inline constexpr uint8_t kProgramOtherFile = 4;
inline constexpr uint8_t kProgramSet = 5;
inline constexpr uint8_t kProgramText = 6;
inline constexpr uint8_t kProgramEndText = 7;
inline constexpr uint8_t kProgramDo = 8;
inline constexpr uint8_t kProgramLoop = 9;
inline constexpr uint8_t kProgramUse = 10;
inline constexpr uint8_t kProgramAlternate = 11;
inline constexpr uint8_t kProgramFormat = 12;
inline constexpr uint8_t kProgramOn = 13;

namespace statement_table {

// The columns' marks, in the order of StatementWord.
inline constexpr bool M = true;  // read by the model
inline constexpr bool N = true;  // by the names scan
inline constexpr bool T = true;  // by the tree chart
inline constexpr bool D = true;  // a declaration before the first routine
inline constexpr bool C = true;  // a control statement
inline constexpr bool _ = false;
inline constexpr XrefRule Xr = XrefRule::Reads;
inline constexpr XrefRule Xp = XrefRule::PassesLine;
inline constexpr XrefRule Xe = XrefRule::EndsLine;

using SK = StatementKind;
inline constexpr StatementWord kRows[] = {
    //  word         after           kind           model names tree xref prog  decl ctrl
    {"accept", After::Nothing, SK::Accept, _, N, _, Xr, 0, _, _},
    {"announce", After::Nothing, SK::Announce, _, _, _, Xr, 0, D, _},
    {"append", After::Nothing, SK::Append, M, N, _, Xr, 0, _, _},
    {"average", After::Nothing, SK::Average, _, N, _, Xr, 0, _, _},
    {"call", After::Nothing, SK::Call, _, _, _, Xr, kProgramOtherFile, _, _},
    {"case", After::Nothing, SK::Case, _, N, _, Xr, kProgramLoop, _, C},
    {"catalog", After::Nothing, SK::Catalog, _, _, _, Xr, kProgramOtherFile, _, _},
    {"clear", After::Nothing, SK::Clear, _, N, _, Xr, 0, _, _},
    {"close", After::Nothing, SK::Close, _, N, _, Xr, 0, _, _},
    {"copy", After::Nothing, SK::Copy, M, N, _, Xr, 0, _, _},
    {"count", After::Nothing, SK::Count, _, N, _, Xr, 0, _, _},
    {"declare", After::Nothing, SK::Declare, _, N, _, Xr, 0, D, _},
    {"dimension", After::Nothing, SK::Dimension, _, N, _, Xr, 0, _, _},
    {"do", After::Nothing, SK::Do, M, N, T, Xp, kProgramDo, _, _},
    {"dynamic", After::Nothing, SK::Dynamic, _, _, _, Xr, 0, D, _},
    {"else", After::Nothing, SK::Else, _, _, _, Xr, 0, _, C},
    {"elseif", After::Nothing, SK::ElseIf, _, N, _, Xr, 0, _, C},
    {"endcase", After::Nothing, SK::EndCase, _, _, _, Xr, 0, _, C},
    {"enddo", After::Nothing, SK::EndDo, _, _, _, Xr, 0, _, C},
    {"endif", After::Nothing, SK::EndIf, _, _, _, Xr, 0, _, C},
    {"endswitch", After::Nothing, SK::EndSwitch, _, _, _, Xr, 0, _, C},
    {"endtext", After::Nothing, SK::EndText, _, _, _, Xr, kProgramEndText, _, _},
    {"exit", After::Nothing, SK::Exit, M, N, _, Xr, 0, D, _},
    {"export", After::Nothing, SK::Export, _, _, _, Xr, kProgramOtherFile, _, _},
    {"external", After::Nothing, SK::External, _, _, _, Xr, 0, D, _},
    {"field", After::Nothing, SK::Field, _, N, _, Xr, 0, D, _},
    {"for", After::Nothing, SK::For, _, N, _, Xr, 0, _, C},
    {"function", After::Nothing, SK::Function, M, N, _, Xp, 0, D, _},
    {"if", After::Nothing, SK::If, _, N, _, Xr, 0, _, C},
    {"import", After::Nothing, SK::Import, _, _, _, Xr, kProgramOtherFile, _, _},
    {"index", After::Nothing, SK::Index, M, N, _, Xr, kProgramIndexFile, _, _},
    {"init", After::Nothing, SK::Init, M, N, _, Xr, 0, D, _},
    {"input", After::Nothing, SK::Input, _, N, _, Xr, 0, _, _},
    {"label", After::Nothing, SK::Label, M, N, T, Xr, kProgramForm, _, _},
    {"load", After::Nothing, SK::Load, _, _, _, Xr, kProgramOtherFile, _, _},
    {"local", After::Nothing, SK::Local, _, N, _, Xr, 0, D, _},
    {"memvar", After::Nothing, SK::Memvar, _, N, _, Xr, 0, D, _},
    {"menu", After::Nothing, SK::Menu, _, N, _, Xr, 0, _, _},
    {"next", After::Nothing, SK::Next, _, _, _, Xr, 0, _, C},
    {"on", After::Nothing, SK::On, M, N, T, Xr, kProgramOn, _, _},
    {"otherwise", After::Nothing, SK::Otherwise, _, _, _, Xr, 0, _, C},
    {"parameters", After::Nothing, SK::Parameters, _, N, _, Xr, 0, _, _},
    {"private", After::Nothing, SK::Private, _, N, _, Xr, 0, _, _},
    {"procedure", After::Nothing, SK::Procedure, M, N, T, Xe, kProgramProcedure, D, _},
    {"public", After::Nothing, SK::Public, _, N, _, Xr, 0, _, _},
    {"recover", After::Nothing, SK::Recover, _, _, _, Xr, 0, _, C},
    {"release", After::Nothing, SK::Release, _, N, _, Xr, 0, _, _},
    {"replace", After::Nothing, SK::Replace, _, N, _, Xr, 0, _, _},
    {"report", After::Nothing, SK::Report, M, N, T, Xr, kProgramForm, _, _},
    {"request", After::Nothing, SK::Request, _, _, _, Xr, 0, D, _},
    {"restore", After::Nothing, SK::Restore, M, N, _, Xr, kProgramOtherFile, _, _},
    {"return", After::Nothing, SK::Return, _, N, _, Xr, 0, _, C},
    {"run", After::Nothing, SK::Run, M, N, T, Xr, kProgramOtherFile, _, _},
    {"save", After::Nothing, SK::Save, M, N, _, Xr, kProgramOtherFile, _, _},
    {"select", After::Nothing, SK::Select, _, N, _, Xr, 0, _, _},
    {"set", After::Nothing, SK::Set, M, N, T, Xr, kProgramSet, _, _},
    {"static", After::Nothing, SK::Static, M, N, _, Xr, 0, D, _},
    {"store", After::Nothing, SK::Store, _, N, _, Xr, 0, _, _},
    {"sum", After::Nothing, SK::Sum, _, N, _, Xr, 0, _, _},
    {"switch", After::Nothing, SK::Switch, _, _, _, Xr, 0, _, C},
    {"text", After::Nothing, SK::Text, M, _, T, Xr, kProgramText, _, _},
    {"thread", After::Nothing, SK::Thread, _, _, _, Xr, 0, D, _},
    {"until", After::Nothing, SK::Until, _, _, _, Xr, 0, _, C},
    {"use", After::Nothing, SK::Use, M, N, _, Xr, kProgramUse, _, _},
    {"wait", After::Nothing, SK::Wait, _, N, _, Xr, 0, _, _},
    {"while", After::Nothing, SK::While, _, N, _, Xr, kProgramLoop, _, C},
    {"with", After::Nothing, SK::With, _, _, _, Xr, 0, _, C},
    // SET what TO ...
    {"alternate", After::Set, SK::Alternate, _, _, _, Xr, kProgramAlternate, _, _},
    {"format", After::Set, SK::Format, M, _, T, Xr, kProgramFormat, _, _},
    {"index", After::Set, SK::Index, M, _, _, Xr, 0, _, _},
    {"key", After::Set, SK::Key, M, _, _, Xr, 0, _, _},
    {"procedure", After::Set, SK::Procedure, M, _, T, Xr, 0, _, _},
    {"view", After::Set, SK::View, M, _, _, Xr, kProgramOtherFile, _, _},
    // ON event DO name
    {"error", After::On, SK::Error, _, _, T, Xr, 0, _, _},
    {"key", After::On, SK::Key, _, _, T, Xr, 0, _, _},
    {"page", After::On, SK::Page, _, _, T, Xr, 0, _, _},
    {"readerror", After::On, SK::ReadError, _, _, T, Xr, 0, _, _},
    {"selection", After::On, SK::Selection, _, _, T, Xr, 0, _, _},
    // DO WHILE, DO CASE: a loop or a choice, no call
    {"case", After::Do, SK::Case, M, _, T, Xr, 0, _, _},
    {"while", After::Do, SK::While, M, _, T, Xr, 0, _, _},
};

}  // namespace statement_table

inline constexpr const auto& kStatementWords = statement_table::kRows;

/// The rows of the table a reader takes, by the first letter of their word
/// (the letters with none answer at once).  Made from the table when the
/// program is compiled.
class StatementIndex {
 public:
  template <typename Takes>
  constexpr explicit StatementIndex(Takes takes) {
    for (size_t i = 0; i < std::size(kStatementWords); ++i) {
      if (!takes(kStatementWords[i])) continue;
      const size_t letter = static_cast<size_t>(kStatementWords[i].word[0] - 'a');
      rows_[letter][count_[letter]++] = static_cast<uint8_t>(i);
    }
  }

  /// The row of the word (any case, whole or abbreviated), or null.
  const StatementWord* Find(std::string_view word) const {
    if (word.empty()) return nullptr;
    const auto letter = static_cast<size_t>(static_cast<unsigned char>(LowerChar(word[0])) - 'a');
    if (letter >= 26) return nullptr;
    for (size_t k = 0; k < count_[letter]; ++k) {
      const StatementWord& row = kStatementWords[rows_[letter][k]];
      if (IsAbbreviationOf(word, row.word)) return &row;
    }
    return nullptr;
  }

  /// Whether the word is one of the rows' words, whole (any case), or
  /// abbreviated too when `abbreviations`.
  bool Holds(std::string_view word, bool abbreviations) const {
    if (abbreviations) return Find(word) != nullptr;
    if (word.empty()) return false;
    const auto letter = static_cast<size_t>(static_cast<unsigned char>(LowerChar(word[0])) - 'a');
    if (letter >= 26) return false;
    for (size_t k = 0; k < count_[letter]; ++k) {
      if (EqualIgnoringCase(word, kStatementWords[rows_[letter][k]].word)) return true;
    }
    return false;
  }

  /// No word finds two rows: no two words agree in their first four
  /// letters (nor is one the other).
  constexpr bool Unambiguous() const {
    for (size_t letter = 0; letter < 26; ++letter) {
      for (size_t a = 0; a < count_[letter]; ++a) {
        for (size_t b = a + 1; b < count_[letter]; ++b) {
          std::string_view x = kStatementWords[rows_[letter][a]].word, y = kStatementWords[rows_[letter][b]].word;
          size_t same = 0;
          while (same < x.size() && same < y.size() && x[same] == y[same]) ++same;
          if (same >= 4 || same == x.size() || same == y.size()) return false;
        }
      }
    }
    return true;
  }

 private:
  static constexpr size_t kMost = 16;
  uint8_t rows_[26][kMost] = {};
  uint8_t count_[26] = {};
};

/// Every word of the table is in small letters.
constexpr bool WordsInSmallLetters() {
  for (const StatementWord& row : kStatementWords) {
    if (row.word.empty()) return false;
    for (char c : row.word) {
      if (c < 'a' || c > 'z') return false;
    }
  }
  return true;
}
static_assert(WordsInSmallLetters());

}  // namespace vexo
