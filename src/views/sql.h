// The databases of the application and their indexes as an SQL schema for
// PostgreSQL or SQLite: a CREATE TABLE per database, a CREATE INDEX per
// index whose key translates, and a comment for everything that does not.
// With --rows, each table's rows too, as COPY blocks or INSERT batches.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "model/tables.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace vexo {

enum class SqlTarget { PostgreSql, Sqlite };

/// Where a text goes in a script.
enum class SqlPlace {
  Comment,        // after "-- ": no control character, so no line end
  Identifier,     // a name: plain when it can be, else in double quotes
  Literal,        // a string literal in single quotes
  SqliteLiteral,  // the same for sqlite3, which drops a CR before a line end: controls as char(n)
  CopyField,      // a field of a COPY block in the text format
};

/// The longest identifier PostgreSQL keeps whole, in bytes.
constexpr size_t kLongestName = 63;

/// `text` made safe for `place`: always valid UTF-8 (a byte that is not
/// becomes U+FFFD); in a comment a control character becomes '?', in a name
/// '_' (and a name is cut to kLongestName bytes); a literal keeps them but
/// NUL.  Every text a script holds passes through here.
std::string SqlSafe(SqlPlace place, std::string_view text);

/// The script for `data` (its indexes assigned to their tables); users'
/// texts are converted from `codePage`.  `version` is VEXO's.
std::string SqlSchema(const DataModel& data, SqlTarget target, const CodePage& codePage, const std::string& version);

/// How the rows of the tables are copied (--rows and its modifiers).
struct SqlRows {
  bool keepDeleted = false;  // --deleted=keep: deleted records too, with a column _deleted
  bool keepBlanks = false;   // --keep-blanks
  /// The code page --encoding named, else null: each table's own, else CP437.
  const CodePage* encoding = nullptr;
  /// Opens a table's file; null when it cannot be opened.
  std::function<std::unique_ptr<InputFile>(const TableFile&)> openTable;
  /// Opens the memo file beside a table (.DBT or .FPT, letter case ignored)
  /// and says its name and whether it is an .FPT; null when there is none.
  std::function<std::unique_ptr<InputFile>(const TableFile&, std::string& name, bool& fox)> openMemo;
};

/// The script, written piece by piece to `write`; with `rows`, each table's
/// rows follow its CREATE TABLE (record by record: nothing grows with a
/// table's size).  Without them it is SqlSchema's text.
void WriteSqlScript(const DataModel& data, SqlTarget target, const CodePage& codePage, const std::string& version,
                    const SqlRows* rows, const std::function<void(std::string_view)>& write);

/// The CSV files of the tables (RFC 4180, UTF-8, a header row, CR LF; the
/// values as the rows of a script give them, NULL as nothing): one for each
/// table with fields, its name in the script + ".csv".  Each file is handed
/// to `files` as it is made: opened by its name, its bytes piece by piece,
/// closed; `problem` gets each problem met, with the table's name.
std::vector<std::string> CsvFileNames(const DataModel& data, const CodePage& codePage);
struct CsvFiles {
  std::function<void(const std::string& name)> open;
  std::function<void(std::string_view bytes)> add;
  std::function<void()> close;
};
void WriteCsvTables(const DataModel& data, const CodePage& codePage, const SqlRows& rows, const CsvFiles& files,
                    const std::function<void(const std::string&, const std::string&)>& problem);

/// The SQL expression for an xBase key (or FOR) expression on `table`;
/// empty, with `why` set, when it cannot be translated.  `helpers` learns
/// the helper functions the expression needs ("vexo_dtos").
struct KeyTranslation {
  std::string sql;
  std::string why;
  bool descending = false;  // the key was DESCEND(...)
  bool usesDtos = false;
  std::string alias;  // the one alias the key's fields carry, taken as the table's own
};
KeyTranslation TranslateKey(const std::string& key, const TableFile& table, SqlTarget target, const CodePage& codePage,
                            bool condition);

}  // namespace vexo
