#include "views/sql.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "formats/memo.h"
#include "formats/rows.h"
#include "model/key_expression.h"
#include "platform/files.h"

namespace vexo {

namespace {

// ---------------------------------------------------------------------------
// Names and texts

/// Words that PostgreSQL (its reserved words and those that cannot be a
/// column's name) or SQLite (every keyword) does not take as a plain
/// identifier: a name among them is quoted.
constexpr std::string_view kReservedList =
    "abort action add after all alter always analyse analyze and any array as asc asymmetric attach "
    "authorization autoincrement before begin between bigint binary bit boolean both by cascade case "
    "cast char character check coalesce collate collation column commit concurrently conflict constraint "
    "create cross current current_catalog current_date current_role current_schema current_time "
    "current_timestamp current_user database dec decimal default deferrable deferred delete desc detach "
    "distinct do drop each else end escape except exclude exclusive exists explain extract fail false "
    "fetch filter first float following for foreign freeze from full generated glob grant greatest group "
    "grouping groups having if ignore ilike immediate in index indexed initially inner inout insert "
    "instead int integer intersect interval into is isnull join key last lateral leading least left like "
    "limit localtime localtimestamp match materialized national natural nchar no none normalize not "
    "nothing notnull null nullif nulls numeric of offset on only or order others out outer over overlaps "
    "overlay partition placing plan position pragma preceding precision primary query raise range real "
    "recursive references regexp reindex release rename replace restrict returning right rollback row "
    "rows savepoint select session_user set setof similar smallint some substring symmetric system_user "
    "table tablesample temp temporary then ties time timestamp to trailing transaction treat trigger "
    "trim true unbounded union unique update user using vacuum values varchar variadic verbose view "
    "virtual when where window with without xmlattributes xmlconcat xmlelement xmlexists xmlforest "
    "xmlnamespaces xmlparse xmlpi xmlroot xmlserialize xmltable";

const std::set<std::string_view>& ReservedWords() {
  static const std::set<std::string_view> words = [] {
    std::set<std::string_view> set;
    std::string_view rest = kReservedList;
    while (!rest.empty()) {
      size_t blank = rest.find(' ');
      if (blank > 0) set.insert(rest.substr(0, blank));
      if (blank == std::string_view::npos) break;
      rest.remove_prefix(blank + 1);
    }
    return set;
  }();
  return words;
}

/// The bytes of the UTF-8 character at `text[i]`, 0 when none starts
/// there (a stray or overlong byte, a surrogate, a cut sequence).
size_t Utf8Length(std::string_view text, size_t i) {
  auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) return 1;
  size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  }
  auto b1 = static_cast<unsigned char>(text[i + 1]);
  if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0) || (b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 >= 0x90))
    return 0;
  return n;
}

/// Cuts `name` to at most kLongestName bytes, never inside a character.
std::string CutName(std::string name) {
  if (name.size() <= kLongestName) return name;
  size_t end = kLongestName;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  name.resize(end);
  return name;
}

bool IsPlainIdentifier(std::string_view name) {
  if (name.empty() || name.size() > kLongestName || !((name[0] >= 'a' && name[0] <= 'z') || name[0] == '_'))
    return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return ReservedWords().count(name) == 0;
}

}  // namespace

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

/// `text` as valid UTF-8, with the control characters (C0, DEL and C1)
/// the place does not keep marked by a 0xFF, a byte UTF-8 never holds.
std::string CleanText(SqlPlace place, std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t n = Utf8Length(text, i);
    if (n == 0) {
      clean += kReplacement;
      ++i;
      continue;
    }
    auto b = static_cast<unsigned char>(text[i]);
    bool control = b < 0x20 || b == 0x7F || (n == 2 && b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    // The COPY field escapes its own; a literal may hold any character but
    // NUL; the other places keep none.
    bool kept = n == 1 && (place == SqlPlace::CopyField ||
                           ((place == SqlPlace::Literal || place == SqlPlace::SqliteLiteral) && b != 0));
    if (control && !kept) {
      clean += '\xFF';
    } else {
      clean.append(text.substr(i, n));
    }
    i += n;
  }
  return clean;
}

std::string QuotedName(const std::string& clean) {
  std::string out;
  for (char c : clean) out += c == '\xFF' ? '_' : c;
  out = CutName(out);
  if (IsPlainIdentifier(out)) return out;
  std::string quoted = "\"";
  for (char c : out) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

/// For sqlite3: runs of plain characters in quotes, each control character
/// as char(n), joined by ||.
std::string SqliteLiteral(const std::string& clean) {
  std::vector<std::string> pieces;
  bool open = false;
  for (char c : clean) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      if (open) pieces.back() += "'";
      open = false;
      pieces.push_back("char(" + std::to_string(b) + ")");
      continue;
    }
    if (!open) pieces.emplace_back("'");
    open = true;
    if (c == '\xFF') {
      pieces.back() += kReplacement;
      continue;
    }
    if (c == '\'') pieces.back() += '\'';
    pieces.back() += c;
  }
  if (open) pieces.back() += "'";
  if (pieces.empty()) return "''";
  if (pieces.size() == 1) return pieces.front();
  std::string out = "(" + pieces.front();
  for (size_t i = 1; i < pieces.size(); ++i) out += " || " + pieces[i];
  return out + ")";
}

std::string CopyField(const std::string& clean) {
  std::string out;
  out.reserve(clean.size());
  for (char c : clean) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\v': out += "\\v"; break;
      case '\0':
      case '\xFF': out += kReplacement; break;
      default: out += c; break;
    }
  }
  return out;
}

}  // namespace

std::string SqlSafe(SqlPlace place, std::string_view text) {
  std::string clean = CleanText(place, text);
  std::string out;
  switch (place) {
    case SqlPlace::Comment:
      // A line comment ends at a line end (LF, and CR for PostgreSQL): no
      // control character stays.
      for (char c : clean) out += c == '\xFF' ? '?' : c;
      return out;
    case SqlPlace::Identifier: return QuotedName(clean);
    case SqlPlace::Literal:
      // The PostgreSQL script sets standard_conforming_strings, so a
      // backslash is a plain character.
      out = "'";
      for (char c : clean) {
        if (c == '\xFF') {
          out += kReplacement;
          continue;
        }
        if (c == '\'') out += '\'';
        out += c;
      }
      return out + "'";
    case SqlPlace::SqliteLiteral: return SqliteLiteral(clean);
    case SqlPlace::CopyField: return CopyField(clean);
  }
  return out;
}

namespace {

/// A name as SQL writes it: plain when it can be, else in double quotes.
std::string Identifier(const std::string& name) { return SqlSafe(SqlPlace::Identifier, name); }

/// Users' text for a comment: in UTF-8, with no control character (a line
/// end would end the comment).
std::string CommentText(const std::string& bytes, const CodePage& codePage) {
  return SqlSafe(SqlPlace::Comment, codePage.ToUtf8(bytes));
}

/// A name of the file system (UTF-8 when it is, else in the code page) for
/// a comment.
std::string FileNameText(const std::string& name, const CodePage& codePage) {
  return SqlSafe(SqlPlace::Comment, IsValidUtf8(name) ? name : codePage.ToUtf8(name));
}

/// A text VEXO made (it may quote the files' texts) for a comment.
std::string Said(const std::string& text) { return SqlSafe(SqlPlace::Comment, text); }

/// A name of the database in small letters, in UTF-8; control characters
/// become '_'.
std::string SqlName(const std::string& bytes, const CodePage& codePage) {
  std::string text = LowerAscii(codePage.ToUtf8(bytes));
  for (char& c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '_';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

/// Hands out names that do not collide (letter case ignored, as SQL folds
/// plain names) and fit PostgreSQL's 63 bytes: a name is cut to them, and
/// a taken one gets _2, _3... (cut to leave room) and the caller says so.
class NameSpace {
 public:
  std::string Take(const std::string& wanted) {
    std::string name = CutName(wanted);
    for (int n = 2; !taken_.insert(LowerAscii(name)).second; ++n) {
      std::string suffix = "_" + std::to_string(n);
      name = CutName(wanted.substr(0, kLongestName - suffix.size())) + suffix;
    }
    return name;
  }

 private:
  std::set<std::string> taken_;
};

// ---------------------------------------------------------------------------
// Types

struct TypeRow {
  unsigned char letter;
  const char* postgres;
  const char* sqlite;
};

/// The column types; C, V and N take their widths.  The manual page's
/// table of types is this one.
const TypeRow kTypes[] = {
    {'D', "date", "date"},
    {'F', "double precision", "double precision"},
    {'O', "double precision", "double precision"},
    {'L', "boolean", "boolean"},
    {'M', "text", "text"},
    {'I', "integer", "integer"},
    {'+', "integer GENERATED BY DEFAULT AS IDENTITY", "integer"},
    {'Y', "numeric(19,4)", "numeric(19,4)"},
    {'T', "timestamp", "timestamp"},
    {'@', "timestamp", "timestamp"},
    {'Q', "bytea", "blob"},
    {'W', "bytea", "blob"},
    {'G', "bytea", "blob"},
    {'P', "bytea", "blob"},
};

/// The widest character field that stays varchar(n).
constexpr unsigned kWidestVarchar = 254;

/// The column type of a field; empty for a field that is no column (the
/// null flags of Visual FoxPro).  `note` learns why a type was guessed.
std::string ColumnType(const FieldRecord& f, unsigned char version, SqlTarget target, std::string& note) {
  bool pg = target == SqlTarget::PostgreSql;
  switch (f.type) {
    case 'C':
    case 'V':
      if (f.width == 0) return "text";
      return f.width > kWidestVarchar ? "text" : "varchar(" + std::to_string(f.width) + ")";
    case 'N':
      if (f.width == 0 || f.width > 1000) return "numeric";
      if (f.decimals == 0 && f.width <= 9) return "integer";
      if (f.decimals >= f.width) return "numeric";
      return "numeric(" + std::to_string(f.width) + "," + std::to_string(f.decimals) + ")";
    case 'B':
      if (version >= 0x30 && version <= 0x32) return "double precision";
      return pg ? "bytea" : "blob";
    case '0': return "";
    default: break;
  }
  for (const TypeRow& row : kTypes) {
    if (row.letter == f.type) return pg ? row.postgres : row.sqlite;
  }
  note = "unknown type byte; taken as text";
  return "text";
}

enum class ValueType { Text, Number, Date, Logical, Other };

ValueType ValueTypeOf(unsigned char letter, unsigned char version) {
  switch (letter) {
    case 'C':
    case 'V':
    case 'M': return ValueType::Text;
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
    case 'O':
    case '+': return ValueType::Number;
    case 'B': return version >= 0x30 && version <= 0x32 ? ValueType::Number : ValueType::Other;
    case 'D': return ValueType::Date;
    case 'L': return ValueType::Logical;
    default: return ValueType::Other;
  }
}

// ---------------------------------------------------------------------------
// Key expressions

/// A translated part of an expression.
struct Part {
  std::string sql;
  ValueType type = ValueType::Other;
  int width = -1;         // characters of a text of fixed width, else -1
  bool nullable = false;  // may be NULL (a column)
  bool column = false;    // a plain column
};

struct Untranslatable {
  std::string why;
};

class KeyTranslator {
 public:
  KeyTranslator(const TableFile& table, const std::vector<std::string>& columns, std::string ownAlias, SqlTarget target,
                const CodePage& codePage)
      : table_(table),
        columns_(columns),
        ownAlias_(std::move(ownAlias)),
        pg_(target == SqlTarget::PostgreSql),
        codePage_(codePage) {}

  bool usesDtos = false;

  Part Translate(const KeyNode& n) {
    switch (n.kind) {
      case KeyNodeKind::Name: return Field(n);
      case KeyNodeKind::String: return Literal(n.text);
      case KeyNodeKind::Number: return Part{n.text, ValueType::Number};
      case KeyNodeKind::Logical: return Part{Bool(n.text == "T"), ValueType::Logical};
      case KeyNodeKind::Macro: throw Untranslatable{"a macro (&" + n.text + ")"};
      case KeyNodeKind::Call: return Call(n);
      case KeyNodeKind::Binary: return Binary(n);
      case KeyNodeKind::Not: {
        Part a = Want(Translate(n.args[0]), ValueType::Logical, ".NOT.");
        return Part{"(NOT " + LogicalForm(a) + ")", ValueType::Logical};
      }
      case KeyNodeKind::Negate: {
        Part a = Want(Translate(n.args[0]), ValueType::Number, "a minus sign");
        return Part{"-" + NumberForm(a), ValueType::Number};
      }
    }
    throw Untranslatable{"an unknown part"};
  }

  /// A text as it stands in a concatenation: never NULL, and a field of
  /// fixed width padded with blanks to its width, as xBase keeps it.
  std::string TextForm(const Part& p) const {
    if (p.width > 0 && p.nullable) return Pad("COALESCE(" + p.sql + ", '')", p.width);
    if (p.nullable) return "COALESCE(" + p.sql + ", '')";
    return p.sql;
  }

 private:
  std::string Bool(bool value) const {
    if (pg_) return value ? "TRUE" : "FALSE";
    return value ? "1" : "0";
  }

  std::string Pad(const std::string& sql, int width) const {
    if (pg_) return "rpad(" + sql + ", " + std::to_string(width) + ")";
    return "substr(" + sql + " || '" + std::string(static_cast<size_t>(width), ' ') + "', 1, " + std::to_string(width) +
           ")";
  }

  static std::string NumberForm(const Part& p) { return p.nullable ? "COALESCE(" + p.sql + ", 0)" : p.sql; }
  std::string LogicalForm(const Part& p) const {
    return p.nullable ? "COALESCE(" + p.sql + ", " + Bool(false) + ")" : p.sql;
  }

  static Part Want(Part p, ValueType type, const std::string& where) {
    if (p.type != type) {
      static const char* const kNames[] = {"a text", "a number", "a date", "a logical value",
                                           "a value of no known type"};
      throw Untranslatable{where + " is given " + kNames[static_cast<int>(p.type)]};
    }
    return p;
  }

  Part Field(const KeyNode& n) {
    if (IsMemoryAlias(n.alias)) throw Untranslatable{"it names a memory variable (" + n.alias + "->" + n.text + ")"};
    if (!n.alias.empty() && n.alias != ownAlias_) {
      throw Untranslatable{"it names fields of two work areas (" + n.alias + "->" + n.text + ")"};
    }
    int i = table_.FieldNamed(n.text);
    if (i < 0) throw Untranslatable{n.text + " is not a field of " + table_.name};
    const FieldRecord& f = table_.record.fields[static_cast<size_t>(i)];
    Part p;
    p.sql = columns_.at(static_cast<size_t>(i));
    p.type = ValueTypeOf(f.type, table_.record.version);
    if (p.type == ValueType::Other) throw Untranslatable{"the field " + n.text + " has a type keys do not use"};
    if (p.type == ValueType::Text && f.type != 'M' && f.width > 0 && f.width <= kWidestVarchar) {
      p.width = static_cast<int>(f.width);
    }
    p.nullable = true;
    p.column = true;
    return p;
  }

  Part Literal(const std::string& bytes) const {
    return Part{SqlSafe(pg_ ? SqlPlace::Literal : SqlPlace::SqliteLiteral, codePage_.ToUtf8(bytes)), ValueType::Text,
                static_cast<int>(bytes.size())};
  }

  static int IntegerArgument(const KeyNode& n, const std::string& function) {
    if (n.kind != KeyNodeKind::Number || n.text.find('.') != std::string::npos || n.text.size() > 4) {
      throw Untranslatable{function + "() is given a length or position that is not a whole number"};
    }
    return std::stoi(n.text);
  }

  void Arguments(const KeyNode& n, size_t least, size_t most) const {
    if (n.args.size() < least || n.args.size() > most) {
      throw Untranslatable{n.text + "() is given " + std::to_string(n.args.size()) + " arguments"};
    }
  }

  Part CaseCall(const KeyNode& n) {
    const std::string& f = n.text;
    auto text = [&](size_t i) { return Want(Translate(n.args[i]), ValueType::Text, f + "()"); };
    Arguments(n, 1, 1);
    Part a = text(0);
    a.sql = (f == "UPPER" ? "upper(" : "lower(") + a.sql + ")";
    a.column = false;
    return a;
  }

  Part TrimCall(const KeyNode& n) {
    const std::string& f = n.text;
    auto text = [&](size_t i) { return Want(Translate(n.args[i]), ValueType::Text, f + "()"); };
    Arguments(n, 1, 1);
    Part a = text(0);
    const char* fn = f == "LTRIM" ? "ltrim(" : f == "ALLTRIM" ? "trim(" : "rtrim(";
    return Part{fn + a.sql + ")", ValueType::Text, -1, a.nullable};
  }

  Part SubstrCall(const KeyNode& n) {
    const std::string& f = n.text;
    auto text = [&](size_t i) { return Want(Translate(n.args[i]), ValueType::Text, f + "()"); };
    Arguments(n, 2, f == "LEFT" ? 2 : 3);
    Part a = text(0);
    int start = f == "LEFT" ? 1 : IntegerArgument(n.args[1], f);
    int length = -1;
    if (f == "LEFT") length = IntegerArgument(n.args[1], f);
    if (f == "SUBSTR" && n.args.size() == 3) length = IntegerArgument(n.args[2], f);
    if (start < 1) throw Untranslatable{f + "() starts before the first character"};
    if (length < 0 && a.width > 0) length = std::max(0, a.width - start + 1);
    std::string sql = "substr(" + TextForm(a) + ", " + std::to_string(start);
    if (length >= 0) sql += ", " + std::to_string(length);
    return Part{sql + ")", ValueType::Text, length};
  }

  Part RightCall(const KeyNode& n) {
    const std::string& f = n.text;
    auto text = [&](size_t i) { return Want(Translate(n.args[i]), ValueType::Text, f + "()"); };
    Arguments(n, 2, 2);
    Part a = text(0);
    int length = IntegerArgument(n.args[1], f);
    std::string inner = TextForm(a);
    std::string sql = pg_ ? "right(" + inner + ", " + std::to_string(length) + ")"
                          : "substr(" + inner + ", -" + std::to_string(length) + ")";
    return Part{sql, ValueType::Text, length};
  }

  Part StrCall(const KeyNode& n) {
    const std::string& f = n.text;
    Arguments(n, 1, 3);
    Part a = Want(Translate(n.args[0]), ValueType::Number, "STR()");
    int length = n.args.size() > 1 ? IntegerArgument(n.args[1], f) : 10;
    int decimals = n.args.size() > 2 ? IntegerArgument(n.args[2], f) : 0;
    if (length < 1 || decimals < 0 || decimals >= length)
      throw Untranslatable{"STR() is given a length it cannot have"};
    std::string sql =
        pg_ ? "lpad(round(" + NumberForm(a) + "::numeric, " + std::to_string(decimals) + ")::text, " +
                  std::to_string(length) + ")"
            : "printf('%" + std::to_string(length) + "." + std::to_string(decimals) + "f', " + NumberForm(a) + ")";
    return Part{sql, ValueType::Text, length};
  }

  Part DtosCall(const KeyNode& n) {
    Arguments(n, 1, 1);
    Part a = Want(Translate(n.args[0]), ValueType::Date, "DTOS()");
    if (pg_) {
      usesDtos = true;
      return Part{"vexo_dtos(" + a.sql + ")", ValueType::Text, 8};
    }
    return Part{"COALESCE(strftime('%Y%m%d', " + a.sql + "), '        ')", ValueType::Text, 8};
  }

  Part ValCall(const KeyNode& n) {
    const std::string& f = n.text;
    auto text = [&](size_t i) { return Want(Translate(n.args[i]), ValueType::Text, f + "()"); };
    Arguments(n, 1, 1);
    Part a = text(0);
    std::string sql =
        pg_ ? "COALESCE(substring(ltrim(" + a.sql + ") from '^[-+]?(?:[0-9]+[.]?[0-9]*|[.][0-9]+)')::numeric, 0)"
            : "COALESCE(CAST(" + a.sql + " AS REAL), 0)";
    return Part{sql, ValueType::Number};
  }

  Part IifCall(const KeyNode& n) {
    const std::string& f = n.text;
    Arguments(n, 3, 3);
    Part c = Want(Translate(n.args[0]), ValueType::Logical, f + "()");
    Part a = Translate(n.args[1]);
    Part b = Translate(n.args[2]);
    if (a.type != b.type) throw Untranslatable{f + "() gives values of two types"};
    std::string yes = a.type == ValueType::Text ? TextForm(a) : a.type == ValueType::Number ? NumberForm(a) : a.sql;
    std::string no = b.type == ValueType::Text ? TextForm(b) : b.type == ValueType::Number ? NumberForm(b) : b.sql;
    int width = a.width == b.width ? a.width : -1;
    return Part{"CASE WHEN " + LogicalForm(c) + " THEN " + yes + " ELSE " + no + " END", a.type, width};
  }

  Part Call(const KeyNode& n) {
    const std::string& f = n.text;
    if (f == "UPPER" || f == "LOWER") return CaseCall(n);
    if (f == "LTRIM" || f == "RTRIM" || f == "TRIM" || f == "ALLTRIM") return TrimCall(n);
    if (f == "SUBSTR" || f == "LEFT") return SubstrCall(n);
    if (f == "RIGHT") return RightCall(n);
    if (f == "STR") return StrCall(n);
    if (f == "DTOS") return DtosCall(n);
    if (f == "VAL") return ValCall(n);
    if (f == "IIF" || f == "IF") return IifCall(n);
    if (f == "DESCEND") throw Untranslatable{"DESCEND() stands inside the key"};
    throw Untranslatable{f +
                         "() is not a function VEXO translates (a user function, or one whose result depends on the "
                         "run's settings)"};
  }

  Part Binary(const KeyNode& n) {
    const std::string& op = n.text;
    Part a = Translate(n.args[0]);
    Part b = Translate(n.args[1]);
    if (op == "AND" || op == "OR") {
      Want(a, ValueType::Logical, "." + op + ".");
      Want(b, ValueType::Logical, "." + op + ".");
      return Part{"(" + LogicalForm(a) + " " + op + " " + LogicalForm(b) + ")", ValueType::Logical};
    }
    if (op == "+" && a.type == ValueType::Text && b.type == ValueType::Text) {
      int width = a.width > 0 && b.width > 0 && !IsTrimmed(a) && !IsTrimmed(b) ? a.width + b.width : -1;
      return Part{TextForm(a) + " || " + TextForm(b), ValueType::Text, width};
    }
    if (op == "+" || op == "-" || op == "*") {
      if (a.type == ValueType::Date || b.type == ValueType::Date) throw Untranslatable{"date arithmetic"};
      if (a.type == ValueType::Text && op == "-") throw Untranslatable{"the '-' of two texts"};
      Want(a, ValueType::Number, "'" + op + "'");
      Want(b, ValueType::Number, "'" + op + "'");
      return Part{"(" + NumberForm(a) + " " + op + " " + NumberForm(b) + ")", ValueType::Number};
    }
    if (op == "/" || op == "%") throw Untranslatable{"division (xBase and SQL differ on a zero divisor)"};
    if (op == "$") {
      Want(a, ValueType::Text, "'$'");
      Want(b, ValueType::Text, "'$'");
      std::string sql = pg_ ? "strpos(" + TextForm(b) + ", " + TextForm(a) + ") > 0"
                            : "instr(" + TextForm(b) + ", " + TextForm(a) + ") > 0";
      return Part{"(" + sql + ")", ValueType::Logical};
    }
    // Comparisons.
    if (a.type != b.type) throw Untranslatable{"'" + op + "' compares values of two types"};
    std::string sqlOp = op == "==" ? "=" : op;
    std::string left, right;
    switch (a.type) {
      case ValueType::Text:
        if (op == "=" && n.args[1].kind == KeyNodeKind::String) {
          // xBase's "=" (SET EXACT OFF): the left text's first characters,
          // as many as the right one has.
          left = "substr(" + TextForm(a) + ", 1, " + std::to_string(b.width) + ")";
          right = b.sql;
        } else {
          left = ComparedForm(a);
          right = ComparedForm(b);
        }
        break;
      case ValueType::Number:
        left = NumberForm(a);
        right = NumberForm(b);
        break;
      case ValueType::Logical:
        left = LogicalForm(a);
        right = LogicalForm(b);
        break;
      default:
        left = a.sql;
        right = b.sql;
        break;
    }
    return Part{"(" + left + " " + sqlOp + " " + right + ")", ValueType::Logical};
  }

  static bool IsTrimmed(const Part& p) { return p.width < 0; }

  /// A text as a comparison other than "=" with a literal sees it: trailing
  /// blanks do not count.
  static std::string ComparedForm(const Part& p) {
    return "rtrim(" + (p.nullable ? "COALESCE(" + p.sql + ", '')" : p.sql) + ")";
  }

  const TableFile& table_;
  const std::vector<std::string>& columns_;
  std::string ownAlias_;
  bool pg_;
  const CodePage& codePage_;
};

/// The column names of a table, in field order, each unique; `renames`
/// learns the comments on names that had to change.
std::vector<std::string> ColumnNames(const TableFile& table, const CodePage& codePage,
                                     std::vector<std::string>* renames) {
  NameSpace names;
  std::vector<std::string> columns;
  int number = 0;
  for (const FieldRecord& f : table.record.fields) {
    ++number;
    std::string wanted = SqlName(f.name, codePage);
    std::string why;
    if (wanted.empty()) {
      wanted = "field_" + std::to_string(number);
      why = "field " + std::to_string(number) + " has no name";
    }
    std::string name = names.Take(wanted);
    if (name != CutName(wanted) && why.empty()) why = "the name of field " + std::to_string(number) + " is taken";
    if (!why.empty() && renames) renames->push_back(why.append(": it is called ").append(name));
    columns.push_back(Identifier(name));
  }
  return columns;
}

}  // namespace

namespace {

KeyTranslation TranslateWith(const std::string& key, const TableFile& table, const std::vector<std::string>& columns,
                             SqlTarget target, const CodePage& codePage, bool condition) {
  KeyTranslation result;
  KeyParse parsed = ParseKeyExpression(key);
  if (!parsed.ok) {
    result.why = "the expression cannot be read (" + parsed.error + ")";
    return result;
  }
  const KeyNode* root = &parsed.root;
  if (!condition && root->kind == KeyNodeKind::Call && root->text == "DESCEND" && root->args.size() == 1) {
    result.descending = true;
    root = &root->args[0];
  }
  result.alias = KeyAlias(*root);
  KeyTranslator t(table, columns, result.alias, target, codePage);
  try {
    Part p = t.Translate(*root);
    if (condition) {
      if (p.type != ValueType::Logical) throw Untranslatable{"the condition is not a logical value"};
      result.sql =
          p.nullable ? "COALESCE(" + p.sql + ", " + (target == SqlTarget::PostgreSql ? "FALSE" : "0") + ")" : p.sql;
    } else if (p.column) {
      result.sql = p.sql;
    } else {
      result.sql = "(" + p.sql + ")";
    }
    result.usesDtos = t.usesDtos;
  } catch (const Untranslatable& u) {
    result.why = u.why;
  }
  return result;
}

}  // namespace

KeyTranslation TranslateKey(const std::string& key, const TableFile& table, SqlTarget target, const CodePage& codePage,
                            bool condition) {
  return TranslateWith(key, table, ColumnNames(table, codePage, nullptr), target, codePage, condition);
}

namespace {

/// One index of the script: its text, and its table (-1: none).
struct IndexText {
  std::string text;
  int table;
};

/// The CREATE INDEX statement of one index with its comments, or the
/// comment saying why it is not made; `dtos` tells whether it needs the
/// DTOS() helper.
IndexText IndexStatement(const IndexOfTable& index, const DataModel& data, const std::vector<std::string>& tableNames,
                         const std::vector<std::vector<std::string>>& columnsOf, NameSpace& relations, SqlTarget target,
                         const CodePage& codePage, bool rows, bool& dtos) {
  dtos = false;
  std::string label =
      FileNameText(index.name, codePage) + (index.multiple ? " tag " + CommentText(index.tag, codePage) : "");
  std::string head = "-- " + label + ": " + CommentText(index.key, codePage) + "\n";
  if (!index.forCondition.empty()) head += "--   FOR " + CommentText(index.forCondition, codePage) + "\n";
  if (index.table < 0) {
    return IndexText{head + "--   not made: " + CommentText(index.why, codePage) + "\n", -1};
  }
  const TableFile& table = data.tables[static_cast<size_t>(index.table)];
  if (table.record.fields.empty()) {
    return IndexText{head + "--   not made: its table has no fields\n", index.table};
  }
  const std::vector<std::string>& columns = columnsOf[static_cast<size_t>(index.table)];
  KeyTranslation key = TranslateWith(index.key, table, columns, target, codePage, false);
  if (key.sql.empty()) {
    return IndexText{head + "--   not made: the key cannot be translated: " + CommentText(key.why, codePage) + "\n",
                     index.table};
  }
  KeyTranslation where;
  if (!index.forCondition.empty()) {
    where = TranslateWith(index.forCondition, table, columns, target, codePage, true);
    if (where.sql.empty()) {
      return IndexText(
          {head + "--   not made: the FOR condition cannot be translated: " + CommentText(where.why, codePage) + "\n",
           index.table});
    }
  }
  dtos = key.usesDtos || where.usesDtos;
  for (const std::string& alias : {key.alias, where.alias == key.alias ? std::string() : where.alias}) {
    if (!alias.empty()) head += "--   the alias " + CommentText(alias, codePage) + "-> is taken as the table's own\n";
  }
  std::string wanted =
      tableNames[static_cast<size_t>(index.table)] + "_" + SqlName(index.multiple ? index.tag : index.base, codePage);
  std::string name = relations.Take(wanted);
  if (name != CutName(wanted))
    head += "--   the name " + Identifier(CutName(wanted)) + " is taken: it is called " + Identifier(name) + "\n";
  bool descending = index.descending != key.descending;
  bool unique = index.unique && !rows;
  if (index.unique && rows) {
    head +=
        "--   UNIQUE in xBase, which hides the records that repeat a key: a plain index here, so that every row\n"
        "--   loads\n";
  }
  std::string text = head + "CREATE " + (unique ? "UNIQUE " : "") + "INDEX " + Identifier(name) + " ON " +
                     Identifier(tableNames[static_cast<size_t>(index.table)]) + " (" + key.sql +
                     (descending ? " DESC" : "") + ")";
  if (!where.sql.empty()) text += " WHERE " + where.sql;
  return IndexText{text + ";\n", index.table};
}

/// The rules of the rows, in the opening of a script that has them (the
/// manual page says the same).
constexpr const char* kRowRules =
    "-- Each table's rows follow its CREATE TABLE, in the same transaction, and\n"
    "-- its indexes follow its rows.  The values keep their xBase meaning:\n"
    "--   texts are converted to UTF-8 from the code page --encoding names, else\n"
    "--   from the one the table's language-driver byte names, else from CP437\n"
    "--   (each table's comment says which); their trailing blanks are removed\n"
    "--   (--keep-blanks keeps them), so that an all-blank text is '', and a text\n"
    "--   ends at its first NUL;\n"
    "--   numbers are copied exactly as their text: numeric(w,d) in PostgreSQL;\n"
    "--   SQLite, by its own rule, keeps a whole number that fits 64 bits as an\n"
    "--   integer and any other as a real (about 15 significant digits);\n"
    "--   a blank number, date, logical value or memo is NULL; one that is no\n"
    "--   number, no date of the calendar or does not fit its column is NULL and\n"
    "--   a problem;\n"
    "--   dates are YYYY-MM-DD; logical T, t, Y and y are true, F, f, N and n\n"
    "--   false, ? NULL;\n"
    "--   Visual FoxPro's currency is exact to 4 decimals, its date and time to\n"
    "--   the millisecond, its integers and doubles are copied whole, and a field\n"
    "--   its _NullFlags mark is NULL;\n"
    "--   memos come from the .DBT or .FPT file beside the table (letter case\n"
    "--   ignored); a memo that cannot be read, or a picture in a text memo, is\n"
    "--   NULL and a problem;\n"
    "--   deleted records are left out and counted (--deleted=keep keeps them,\n"
    "--   with the column _deleted); a record whose flag is neither blank nor '*'\n"
    "--   is kept and is a problem; a table cut short gives its whole records.\n"
    "-- Problems met in the rows are comments after them: the first 100 of each\n"
    "-- field, then their count.\n";

/// The script's opening: what it is, how keys keep xBase's meaning, the
/// problems met, and the helper the keys need.
std::string SchemaHeading(const DataModel& data, bool pg, bool dtos, const CodePage& codePage,
                          const std::string& version, bool rows) {
  std::string out;
  out += "-- The databases of an xBase application as an SQL schema for ";
  out += pg ? "PostgreSQL" : "SQLite";
  out += ", written by vexo " + version + ".\n";
  out += rows ? kRowRules : "-- Schema only: no rows are copied.\n";
  out +=
      "--\n"
      "-- Keys keep xBase's meaning where SQL differs:\n"
      "--   a character field in a concatenation counts padded with blanks to its\n"
      "--   width, and a NULL one as blanks; a NULL number counts as 0 and a NULL\n"
      "--   logical value as false;\n"
      "--   DTOS() of a NULL (blank) date gives 8 blanks; VAL() of text that does not\n"
      "--   start with a number gives 0;\n"
      "--   \"=\" of texts compares as many characters as a literal on its right has\n"
      "--   (SET EXACT OFF); other comparisons of texts ignore trailing blanks;\n"
      "--   an xBase UNIQUE index hides the records that repeat a key, where SQL\n";
  out += rows ? "--   refuses them: with the rows it is a plain index.\n"
              : "--   refuses them: remove such rows before loading a table.\n";
  out +=
      "-- A key or FOR condition that cannot be translated, and every problem met in\n"
      "-- the files, is a comment.\n";
  bool tags = std::any_of(data.indexes.begin(), data.indexes.end(), [](const IndexOfTable& i) { return i.multiple; });
  if (tags) {
    out +=
        "-- The FOR condition of an MDX tag is not read from the file: a tag that has\n"
        "-- one is made over every row.\n";
  }
  for (const auto& [file, problem] : data.problems) {
    out += "-- problem: " + FileNameText(file, codePage) + ": " + CommentText(problem, codePage) + "\n";
  }
  out += "\n";
  if (pg) out += "SET client_encoding = 'UTF8';\nSET standard_conforming_strings = on;\n";
  out += "BEGIN;\n\n";
  if (dtos) {
    out +=
        "-- DTOS(): to_char() is not IMMUTABLE, so an index cannot call it; this\n"
        "-- helper is (its format does not depend on the settings).\n"
        "CREATE FUNCTION vexo_dtos(d date) RETURNS text LANGUAGE sql IMMUTABLE\n"
        "  AS $$ SELECT COALESCE(to_char(d, 'YYYYMMDD'), '        ') $$;\n\n";
  }
  return out;
}

/// The CREATE TABLE statement of table `t` with its comments.
std::string TableStatement(const DataModel& data, size_t t, const std::string& tableName,
                           const std::string& tableComment, SqlTarget target, const CodePage& codePage,
                           const std::string& extraColumn) {
  std::string out;
  const TableFile& table = data.tables[t];
  out += "-- " + FileNameText(table.name, codePage) + ": " + std::to_string(table.record.records) + " records\n";
  out += tableComment;
  std::vector<std::string> renames;
  std::vector<std::string> columns = ColumnNames(table, codePage, &renames);
  for (const std::string& r : renames) out += "-- " + Said(r) + "\n";
  std::vector<std::string> lines;
  for (size_t i = 0; i < table.record.fields.size(); ++i) {
    const FieldRecord& f = table.record.fields[i];
    std::string note;
    std::string type = ColumnType(f, table.record.version, target, note);
    if (type.empty()) {
      out += "-- field " + CommentText(f.name, codePage) + " holds Visual FoxPro's null flags: no column\n";
      continue;
    }
    std::string line = "  " + columns[i] + " " + type;
    if (!note.empty()) line += "  -- " + note;
    lines.push_back(line);
  }
  if (!lines.empty() && !extraColumn.empty()) lines.push_back("  " + extraColumn);
  if (lines.empty()) {
    out += "-- no table: no field of it could be read\n\n";
  } else {
    out += "CREATE TABLE " + Identifier(tableName) + " (\n";
    for (size_t i = 0; i < lines.size(); ++i) {
      // A comment after a column ends its line: the comma goes before it.
      std::string line = lines[i];
      if (i + 1 < lines.size()) {
        size_t comment = line.find("  -- ");
        if (comment == std::string::npos) {
          line += ",";
        } else {
          line.insert(comment, ",");
        }
      }
      out += line + "\n";
    }
    out += ");\n\n";
  }
  return out;
}

}  // namespace

namespace {

constexpr size_t kShownProblems = 100;
constexpr size_t kBatchRows = 500;
constexpr size_t kBatchBytes = 1 << 20;
constexpr size_t kFlushBytes = 1 << 18;

/// The pieces of the script, handed on in blocks.
class ScriptOut {
 public:
  explicit ScriptOut(const std::function<void(std::string_view)>& write) : write_(write) {}
  ~ScriptOut() = default;
  ScriptOut(const ScriptOut&) = delete;
  ScriptOut& operator=(const ScriptOut&) = delete;
  std::string& text() { return text_; }
  void MaybeFlush() {
    if (text_.size() >= kFlushBytes) Flush();
  }
  void Flush() {
    if (!text_.empty()) write_(text_);
    text_.clear();
  }

 private:
  const std::function<void(std::string_view)>& write_;
  std::string text_;
};

const char kHex[] = "0123456789abcdef";

/// The problems of one table's rows: for each field the first ones and
/// their count.
class RowProblems {
 public:
  explicit RowProblems(size_t fields) : shown_(fields + 1), counts_(fields + 1) {}
  /// `field` is the field's index, or the count of fields for the record.
  void Add(size_t field, std::string text) {
    if (++counts_[field] <= kShownProblems) shown_[field].push_back(std::move(text));
  }
  void Each(const TableFile& table, const CodePage& names, const std::function<void(const std::string&)>& each) const {
    for (size_t f = 0; f < shown_.size(); ++f) {
      for (const std::string& p : shown_[f]) each(p);
      if (counts_[f] > kShownProblems) {
        std::string what = f < table.record.fields.size() ? "field " + names.ToUtf8(table.record.fields[f].name)
                                                          : std::string("the records' flags");
        each(what + ": " + std::to_string(counts_[f]) + " problems in all");
      }
    }
  }

 private:
  std::vector<std::vector<std::string>> shown_;
  std::vector<unsigned long> counts_;
};

/// A field of a CSV file (RFC 4180): in double quotes, its quotes doubled,
/// when it holds a comma, a quote or a line end, or when `quoteEmpty` and
/// it is empty (so that an empty text differs from NULL, which is nothing).
/// `text` is a literal of SqlSafe (valid UTF-8, no NUL) with its own quotes.
std::string CsvField(const std::string& literal, bool fromLiteral) {
  std::string text = literal;
  if (fromLiteral) {
    // Undo the literal's quotes: '...' with '' for each '.
    text.clear();
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
      text += literal[i];
      if (literal[i] == '\'') ++i;
    }
  }
  bool quote = (fromLiteral && text.empty()) || text.find_first_of(",\"\r\n") != std::string::npos;
  if (!quote) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}
std::string CsvField(const std::string& name) { return CsvField(name, false); }

/// A name as the script writes it, without its double quotes.
std::string Unquoted(const std::string& identifier) {
  if (identifier.size() < 2 || identifier.front() != '"') return identifier;
  std::string name;
  for (size_t i = 1; i + 1 < identifier.size(); ++i) {
    name += identifier[i];
    if (identifier[i] == '"') ++i;
  }
  return name;
}

/// Copies the rows of one table.
class RowWriter {
 public:
  RowWriter(const TableFile& table, const std::string& tableName, const std::vector<std::string>& columns, bool pg,
            const SqlRows& settings, const CodePage& texts, const CodePage& names, ScriptOut& out,
            const std::function<void(const std::string&)>* csvProblem = nullptr)
      : table_(table),
        tableName_(tableName),
        columns_(columns),
        pg_(pg && !csvProblem),
        csv_(csvProblem != nullptr),
        csvProblem_(csvProblem),
        settings_(settings),
        texts_(texts),
        names_(names),
        out_(out),
        problems_(table.record.fields.size()) {}

  void Write() {
    const DatabaseRecord& r = table_.record;
    std::unique_ptr<InputFile> in = settings_.openTable(table_);
    if (!in) {
      if (csv_) {
        (*csvProblem_)("the table cannot be opened: no rows");
      } else {
        out_.text() += "-- problem: the table cannot be opened: no rows\n\n";
      }
      return;
    }
    bits_ = NullFlagBits(r, flagsField_);
    asciiKept_ = true;
    for (int b = 0x20; b < 0x7F; ++b) {
      std::string one(1, static_cast<char>(b));
      asciiKept_ = asciiKept_ && texts_.ToUtf8(one) == one;
    }
    for (size_t i = 0; i < r.fields.size(); ++i) {
      std::string note;
      if (!ColumnType(r.fields[i], r.version, pg_ ? SqlTarget::PostgreSql : SqlTarget::Sqlite, note).empty()) {
        used_.push_back(i);
      }
    }
    if (used_.empty()) return;  // no column: no table, and no rows
    OpenMemo();
    std::string list;
    for (size_t i : used_) list += (list.empty() ? "" : ", ") + columns_[i];
    if (settings_.keepDeleted) list += ", " + deletedColumn_;
    head_ = pg_ ? "COPY " + Identifier(tableName_) + " (" + list + ") FROM stdin;\n"
                : "INSERT INTO " + Identifier(tableName_) + " (" + list + ") VALUES\n";
    if (csv_) {
      // The header row: the columns' names as they are.
      std::string row;
      for (size_t i : used_) row += (row.empty() ? "" : ",") + CsvField(Unquoted(columns_[i]));
      if (settings_.keepDeleted) row += "," + CsvField(Unquoted(deletedColumn_));
      out_.text() += row + "\r\n";
    }

    RowReader reader(*in, r);
    std::string_view record;
    while (reader.Next(record)) Row(record, reader.Number());
    EndBatch();
    if (csv_) {
      for (const std::string& p : reader.Problems()) (*csvProblem_)(p);
      if (!memoProblem_.empty()) (*csvProblem_)(memoProblem_);
      problems_.Each(table_, names_, *csvProblem_);
      return;
    }
    std::string& o = out_.text();
    o += "-- " + FileNameText(table_.name, names_) + ": " + std::to_string(written_) + " rows";
    if (deleted_ > 0) {
      o += settings_.keepDeleted ? "; deleted records among them (_deleted true): " + std::to_string(deleted_)
                                 : "; deleted records left out: " + std::to_string(deleted_);
    }
    o += "\n";
    for (const std::string& p : reader.Problems()) o += "-- problem: " + Said(p) + "\n";
    if (!memoProblem_.empty()) o += "-- problem: " + Said(memoProblem_) + "\n";
    problems_.Each(table_, names_, [&o](const std::string& p) { o += "-- problem: " + Said(p) + "\n"; });
    o += "\n";
  }

  /// The column's name a kept deletion flag gets.
  void DeletedColumn(std::string name) { deletedColumn_ = std::move(name); }

 private:
  void OpenMemo() {
    bool memos = false;
    for (size_t i : used_) memos = memos || IsMemoField(i);
    if (!memos) return;
    std::string name;
    bool fox = false;
    memoIn_ = settings_.openMemo ? settings_.openMemo(table_, name, fox) : nullptr;
    if (!memoIn_) {
      memoProblem_ = "no memo file beside the table: its memo columns are NULL";
      return;
    }
    memo_ = std::make_unique<MemoFile>(*memoIn_, fox);
  }

  bool IsMemoField(size_t i) const {
    unsigned char t = table_.record.fields[i].type;
    return t == 'M' || t == 'G' || t == 'P' || t == 'W' ||
           (t == 'B' && !(table_.record.version >= 0x30 && table_.record.version <= 0x32));
  }

  std::string Where(unsigned long number, size_t field) const {
    return "record " + std::to_string(number) + ", field " + names_.ToUtf8(table_.record.fields[field].name) + ": ";
  }

  void Row(std::string_view record, unsigned long number) {
    char flag = record.empty() ? ' ' : record[0];
    bool deleted = flag == '*';
    if (flag != ' ' && flag != '*') {
      char hex[8];
      (void)std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(flag));
      problems_.Add(table_.record.fields.size(),
                    "record " + std::to_string(number) + ": the deletion flag is " + hex + ": the record is kept");
    }
    if (deleted) {
      ++deleted_;
      if (!settings_.keepDeleted) return;
    }
    std::string_view nullFlags;
    if (flagsField_ >= 0) nullFlags = Field(record, static_cast<size_t>(flagsField_));
    if (batch_ == 0 && !csv_) out_.text() += head_;
    std::string& o = out_.text();
    if (!pg_ && !csv_) o += batch_ == 0 ? "(" : ",\n(";
    bool first = true;
    DecodeRules rules{settings_.keepBlanks};
    for (size_t i : used_) {
      const FieldRecord& f = table_.record.fields[i];
      FieldValue v = DecodeField(f, table_.record.version, Field(record, i), bits_[i], nullFlags, rules);
      if (v.kind == ValueKind::Memo) v = MemoValue(f, v.block, number, i);
      if (!v.problem.empty()) problems_.Add(i, Where(number, i) + v.problem);
      if (!first) o += pg_ ? "\t" : csv_ ? "," : ", ";
      first = false;
      Value(o, v);
    }
    if (settings_.keepDeleted) {
      o += first ? "" : pg_ ? "\t" : csv_ ? "," : ", ";
      o += pg_ ? (deleted ? "t" : "f") : csv_ ? (deleted ? "true" : "false") : (deleted ? "1" : "0");
    }
    o += pg_ ? "\n" : csv_ ? "\r\n" : ")";
    ++written_;
    ++batch_;
    if (!pg_ && !csv_ && (batch_ >= kBatchRows || o.size() >= kBatchBytes)) EndBatch();
    out_.MaybeFlush();
  }

  FieldValue MemoValue(const FieldRecord& f, uint64_t block, unsigned long number, size_t i) {
    FieldValue v;
    if (!memo_) return v;  // the one problem of the missing file says it
    Memo m = memo_->Read(block);
    if (!m.found) {
      v.problem = m.problem;
      return v;
    }
    if (f.type == 'M' && m.picture) {
      v.problem = "the memo is a picture, not a text";
      return v;
    }
    if (!m.problem.empty()) problems_.Add(i, Where(number, i) + m.problem);
    v.kind = f.type == 'M' ? ValueKind::Text : ValueKind::Bytes;
    v.text = std::move(m.bytes);
    return v;
  }

  std::string_view Field(std::string_view record, size_t i) const {
    const FieldRecord& f = table_.record.fields[i];
    if (f.offset >= record.size()) return {};
    return record.substr(f.offset, std::min<size_t>(f.width, record.size() - f.offset));
  }

  void Value(std::string& o, const FieldValue& v) const {
    switch (v.kind) {
      case ValueKind::Null:
      case ValueKind::Memo: o += pg_ ? "\\N" : csv_ ? "" : "NULL"; return;
      case ValueKind::Text: {
        if (csv_) {
          o += CsvField(SqlSafe(SqlPlace::Literal, texts_.ToUtf8(v.text)), true);
          return;
        }
        if (Plain(v.text)) {
          // Printable ASCII the code page keeps, and nothing to escape.
          if (!pg_) o += '\'';
          o += v.text;
          if (!pg_) o += '\'';
          return;
        }
        std::string utf8 = texts_.ToUtf8(v.text);
        o += SqlSafe(pg_ ? SqlPlace::CopyField : SqlPlace::SqliteLiteral, utf8);
        return;
      }
      case ValueKind::Number:
      case ValueKind::Date:
      case ValueKind::Timestamp:
        if (pg_ || csv_) {
          o += v.text;
        } else {
          o += "'" + v.text + "'";
        }
        return;
      case ValueKind::Logical:
        o += pg_ ? (v.logical ? "t" : "f") : csv_ ? (v.logical ? "true" : "false") : (v.logical ? "1" : "0");
        return;
      case ValueKind::Bytes:
        o += pg_ ? "\\\\x" : csv_ ? "\\x" : "X'";
        for (char c : v.text) {
          auto b = static_cast<unsigned char>(c);
          o += kHex[b >> 4];
          o += kHex[b & 15];
        }
        if (!pg_ && !csv_) o += "'";
        return;
    }
  }

  /// True when `text` goes into the script as it is.
  bool Plain(std::string_view text) const {
    if (!asciiKept_) return false;
    for (char c : text) {
      if (c < 0x20 || c > 0x7E || c == (pg_ ? '\\' : '\'')) return false;
    }
    return true;
  }

  void EndBatch() {
    if (batch_ == 0 || csv_) return;
    out_.text() += pg_ ? "\\.\n" : ";\n";
    batch_ = 0;
  }

  const TableFile& table_;
  const std::string& tableName_;
  const std::vector<std::string>& columns_;
  bool pg_;
  bool csv_;
  const std::function<void(const std::string&)>* csvProblem_;
  const SqlRows& settings_;
  const CodePage& texts_;
  const CodePage& names_;
  ScriptOut& out_;
  RowProblems problems_;
  std::vector<NullBits> bits_;
  int flagsField_ = -1;
  bool asciiKept_ = false;
  std::vector<size_t> used_;
  std::string head_;
  std::string deletedColumn_ = "_deleted";
  std::unique_ptr<InputFile> memoIn_;
  std::unique_ptr<MemoFile> memo_;
  std::string memoProblem_;
  unsigned long written_ = 0, deleted_ = 0;
  size_t batch_ = 0;
};

/// The code page of a table's texts and the comment that says which.
const CodePage& TextsCodePage(const TableFile& table, const SqlRows& rows, const CodePage& fallback,
                              std::optional<CodePage>& own, std::string& comment) {
  if (rows.encoding) {
    comment = "-- texts in " + Said(rows.encoding->name()) + " (--encoding)\n";
    return *rows.encoding;
  }
  unsigned char driver = table.record.languageDriver;
  const char* named = CodePageOfDriver(driver);
  char hex[8];
  (void)std::snprintf(hex, sizeof hex, "0x%02X", driver);
  if (named) own = CodePage::Named(named);
  if (own) {
    comment = std::string("-- texts in ") + named + " (the table's language-driver byte " + hex + ")\n";
    return *own;
  }
  comment = driver == 0 ? "-- texts in " + Said(fallback.name()) + " (no language-driver byte names a code page)\n"
                        : "-- texts in " + Said(fallback.name()) + " (the language-driver byte " + hex +
                              " names no one-byte code page VEXO reads)\n";
  return fallback;
}

}  // namespace

void WriteSqlScript(const DataModel& data, SqlTarget target, const CodePage& codePage, const std::string& version,
                    const SqlRows* rows, const std::function<void(std::string_view)>& write) {
  const bool pg = target == SqlTarget::PostgreSql;
  NameSpace relations;  // tables and indexes share one name space
  std::vector<std::string> tableNames(data.tables.size());
  std::vector<std::string> tableComments(data.tables.size());
  for (size_t t = 0; t < data.tables.size(); ++t) {
    std::string wanted = SqlName(data.tables[t].base, codePage);
    if (wanted.empty()) wanted = "table";
    std::string name = relations.Take(wanted);
    if (name != CutName(wanted))
      tableComments[t] =
          "-- the name " + Identifier(CutName(wanted)) + " is taken: this table is called " + Identifier(name) + "\n";
    tableNames[t] = name;
  }

  // The indexes, translated before anything is written: the helpers they
  // need come first.  Each table's column names are made once.
  std::vector<std::vector<std::string>> columnsOf;
  for (const TableFile& table : data.tables) columnsOf.push_back(ColumnNames(table, codePage, nullptr));
  std::vector<IndexText> indexes;
  bool dtos = false;
  for (const IndexOfTable& index : data.indexes) {
    bool needs = false;
    indexes.push_back(
        IndexStatement(index, data, tableNames, columnsOf, relations, target, codePage, rows != nullptr, needs));
    dtos = dtos || needs;
  }

  ScriptOut out(write);
  out.text() = SchemaHeading(data, pg, dtos, codePage, version, rows != nullptr);
  std::optional<CodePage> cp437 = CodePage::Named(kDefaultCodePage);
  for (size_t t = 0; t < data.tables.size(); ++t) {
    const TableFile& table = data.tables[t];
    std::string comment = tableComments[t];
    std::string deleted;
    std::optional<CodePage> own;
    const CodePage* texts = &codePage;
    if (rows) {
      std::string which;
      texts = &TextsCodePage(table, *rows, *cp437, own, which);
      comment += which;
      if (rows->keepDeleted) {
        // The flag's column takes a name no field has.
        NameSpace columns;
        for (const std::string& c : columnsOf[t]) columns.Take(c);
        deleted = Identifier(columns.Take("_deleted"));
      }
    }
    out.text() +=
        TableStatement(data, t, tableNames[t], comment, target, codePage, deleted.empty() ? "" : deleted + " boolean");
    if (rows && !table.record.fields.empty()) {
      RowWriter writer(table, tableNames[t], columnsOf[t], pg, *rows, *texts, codePage, out);
      if (!deleted.empty()) writer.DeletedColumn(deleted);
      writer.Write();
    }
    for (const IndexText& index : indexes) {
      if (index.table == static_cast<int>(t)) out.text() += index.text + "\n";
    }
    out.MaybeFlush();
  }
  bool heading = false;
  for (const IndexText& index : indexes) {
    if (index.table >= 0) continue;
    if (!heading) out.text() += "-- Indexes with no table of the set:\n\n";
    heading = true;
    out.text() += index.text + "\n";
  }
  out.text() += "COMMIT;\n";
  out.Flush();
}

namespace {

/// The tables' names, as the script gives them.
std::vector<std::string> TableNames(const DataModel& data, const CodePage& codePage) {
  NameSpace relations;
  std::vector<std::string> names;
  for (const TableFile& table : data.tables) {
    std::string wanted = SqlName(table.base, codePage);
    names.push_back(relations.Take(wanted.empty() ? "table" : wanted));
  }
  return names;
}

}  // namespace

std::vector<std::string> CsvFileNames(const DataModel& data, const CodePage& codePage) {
  std::vector<std::string> files;
  std::vector<std::string> names = TableNames(data, codePage);
  for (size_t t = 0; t < data.tables.size(); ++t) {
    if (!data.tables[t].record.fields.empty()) files.push_back(names[t] + ".csv");
  }
  return files;
}

void WriteCsvTables(const DataModel& data, const CodePage& codePage, const SqlRows& rows, const CsvFiles& files,
                    const std::function<void(const std::string&, const std::string&)>& problem) {
  std::vector<std::string> names = TableNames(data, codePage);
  std::optional<CodePage> cp437 = CodePage::Named(kDefaultCodePage);
  for (size_t t = 0; t < data.tables.size(); ++t) {
    const TableFile& table = data.tables[t];
    if (table.record.fields.empty()) continue;
    std::optional<CodePage> own;
    std::string which;
    const CodePage& texts = TextsCodePage(table, rows, *cp437, own, which);
    std::vector<std::string> columns = ColumnNames(table, codePage, nullptr);
    std::string deleted;
    if (rows.keepDeleted) {
      NameSpace taken;
      for (const std::string& c : columns) taken.Take(c);
      deleted = Identifier(taken.Take("_deleted"));
    }
    files.open(names[t] + ".csv");
    ScriptOut out(files.add);
    std::function<void(const std::string&)> each = [&](const std::string& p) { problem(table.name, p); };
    RowWriter writer(table, names[t], columns, false, rows, texts, codePage, out, &each);
    if (!deleted.empty()) writer.DeletedColumn(deleted);
    writer.Write();
    out.Flush();
    files.close();
  }
}

std::string SqlSchema(const DataModel& data, SqlTarget target, const CodePage& codePage, const std::string& version) {
  std::string script;
  WriteSqlScript(data, target, codePage, version, nullptr, [&script](std::string_view piece) { script += piece; });
  return script;
}

}  // namespace vexo
