// The key expressions of index files, read into a tree: field names,
// literals, function calls and operators, with xBase's precedence.  The
// rule that gives an index its table and the SQL translation read it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

enum class KeyNodeKind {
  Name,     // a field (or variable) name, in capitals; alias in `alias`
  String,   // a literal, its text without the quotes
  Number,   // a literal, as written
  Logical,  // .T. or .F.: text "T" or "F"
  Call,     // text: the function's name in capitals; args: its arguments
  Binary,   // text: + - * / % = == <> < > <= >= $ AND OR; args: two operands
  Not,      // .NOT. or !; args: one operand
  Negate,   // unary minus; args: one operand
  Macro,    // &name: text is the name
};

struct KeyNode {
  KeyNodeKind kind = KeyNodeKind::Name;
  std::string text;
  std::string alias;  // ALIAS of ALIAS->NAME, in capitals
  std::vector<KeyNode> args;
};

struct KeyParse {
  bool ok = false;
  KeyNode root;
  std::string error;  // why the text is not an expression, when !ok
};

/// Reads a key (or FOR) expression.  Nesting deeper than 64 levels, an
/// unknown character, an unclosed literal or parenthesis are errors.
KeyParse ParseKeyExpression(std::string_view text);

/// The names the expression uses as fields, each once, in order of
/// appearance (aliased names too, but not M->name: a memory variable).
std::vector<std::string> KeyFieldNames(const KeyNode& root);

/// The one alias the expression's fields carry ("CLI" for CLI->NAME +
/// CLI->CITY), taken as the indexed table's own; empty when they carry
/// none or several.
std::string KeyAlias(const KeyNode& root);

/// True for the aliases of memory variables (M->, MEMVAR->).
bool IsMemoryAlias(const std::string& alias);

}  // namespace vexo
