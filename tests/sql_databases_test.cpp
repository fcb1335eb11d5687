// The SQL scripts loaded into real databases: SQLite through the sqlite3
// program, and a PostgreSQL server the test starts for itself in a
// temporary directory (Unix socket only) and stops on every path.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "data_fixtures.h"
#include "views/sql.h"
#ifdef VEXO_HAVE_SQLITE3
#include <sqlite3.h>
#endif
#include "platform/files.h"
#include "test_support.h"

namespace vexo {
namespace {

// Builds small xBase files in temporary directories, converts them to SQL scripts or CSV files
// through RunInDir, and checks what SQLite and PostgreSQL give back. The fixture writers make the
// input, and Script and RowsScript run the conversion. IndexParts cuts an index's key and
// condition out of a script so that a test can run them as plain SELECTs and compare values, not
// just see the index load. A database test makes the script, loads it into a fresh database, then
// queries that database in separate sessions that see each other's inserts. PostgresServer must
// have started before Psql is called.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

/// The application of every field type and every translatable function.
void WriteFixture(const TempDir& dir) {
  // kColumns lists the expected column types in this same order, so a field added or moved here
  // must be changed there too. Width decides some types: 300 characters become text where 10
  // become varchar(10), and N 6 becomes integer where N 12 becomes numeric(12,0). ORDER is an SQL
  // keyword, so its column only loads if the script quotes it.
  dir.Write("ALLTYPES.DBF",
            DatabaseFile({{"CNAME", 'C', 10},    {"CCITY", 'C', 8},   {"CLONG", 'C', 300},   {"NCODE", 'N', 6},
                          {"NPRICE", 'N', 8, 2}, {"NBIG", 'N', 12},   {"FRATE", 'F', 10, 3}, {"DSINCE", 'D', 8},
                          {"LACTIVE", 'L', 1},   {"MNOTES", 'M', 10}, {"IINT", 'I', 4},      {"BBIN", 'B', 10},
                          {"YCUR", 'Y', 8},      {"TSTAMP", 'T', 8},  {"VVAR", 'V', 20},     {"QBIN", 'Q', 10},
                          {"WBLOB", 'W', 10},    {"GGEN", 'G', 10},   {"PPIC", 'P', 10},     {"ATS", '@', 8},
                          {"AUTO", '+', 4},      {"ORDER", 'C', 5}},
                         2));
  dir.Write("BYNAME.NDX", NdxFile("UPPER(CNAME)+DTOS(DSINCE)", true));
  // The tests expect this index to be partial (LACTIVE is its condition), not unique (false) and
  // descending (true).
  dir.Write("BYCODE.NTX", NtxFile("STR(NCODE,6)+LEFT(CCITY,3)", "LACTIVE", false, true));
  dir.Write("BYPART.IDX", IdxFile("SUBSTR(CNAME,2,3)+RIGHT(CCITY,2)+IIF(LACTIVE,'Y','N')", "ALLTRIM(CCITY) = 'RO'"));
  // The flags after the type letter are unique, then descending: TVAL must come out descending and
  // TPRICE unique. MYFUNC has no translation, so TUSER must end as a comment that names the
  // function, while the file's other tags still load.
  dir.Write("ALLTYPES.MDX", MdxFile("ALLTYPES", {{"TNAME", "TRIM(CNAME)"},
                                                 {"TVAL", "VAL(CCITY)", 'N', false, true},
                                                 {"TLOW", "LOWER(LTRIM(CCITY))"},
                                                 {"TUSER", "MYFUNC(CNAME)"},
                                                 {"TPRICE", "NPRICE*2+NCODE", 'N', true, false}}));
  // No table of the fixture has a field NOFIELD, so this index must be reported as not made.
  dir.Write("OTHER.NDX", NdxFile("NOFIELD"));
}

/// The hostile application: index files whose names hold line ends, an
/// SQL statement and a psql command; a key with a backslash before a quote;
/// key literals of every byte; a table whose field names are every byte; a
/// reserved word as a table; two index names that are one after the cut.
void WriteHostileFixture(const TempDir& dir) {
  dir.Write("CUST.DBF", DatabaseFile({{"CODE", 'C', 4}}));
  // The script quotes file names in its "--" comments. A raw line end there would close the
  // comment, and the DROP TABLE after it would run as a statement.
  dir.Write("x\nDROP TABLE cust;--.ntx", NtxFile("CODE"));
  // In psql, \! runs a shell command. This one would create a file PWNED in psql's current
  // directory, which the PostgreSQL test looks for after loading.
  dir.Write("z\n\\! :> PWNED\n.ntx", NtxFile("CODE"));
  // xBase gives a backslash no special meaning, so the first literal is one backslash. Where a
  // server reads backslash as an escape, a careless '\' would swallow its closing quote, and the
  // text of the second literal would then stand outside any string.
  dir.Write("SLASH.NTX", NtxFile("CODE+\"\\\"+CODE+\"); DROP TABLE cust; --\""));
  std::string low, high;
  for (int b = 1; b < 128; ++b) {
    // The double quote is left out because it delimits the literal in the key, and byte 0 because
    // the loop starts at 1. That leaves 126 characters, which with the 4 of CODE make the length
    // of 130 the tests expect.
    if (b != '"') low += static_cast<char>(b);
  }
  for (int b = 128; b < 256; ++b) high += static_cast<char>(b);
  dir.Write("LOW.NTX", NtxFile("CODE+\"" + low + "\""));
  dir.Write("HIGH.NTX", NtxFile("CODE+\"" + high + "\""));
  std::vector<FieldSpec> fields;
  // Names that differ only in case, such as Fa and FA, are among these 255. The tests count 255
  // columns, so the script has to give each field a column name of its own.
  for (int b = 1; b < 256; ++b) fields.push_back({std::string("F") + static_cast<char>(b), 'C', 1});
  dir.Write("BYTES.DBF", DatabaseFile(fields));
  dir.Write("TABLESAMPLE.DBF", DatabaseFile({{"TCODE", 'C', 4}}));
  // PostgreSQL keeps 63 bytes of an identifier. Index names are the table's name, an underscore
  // and the file's name, so 60 letters plus "_id" fill the limit and IDX_ONE and IDX_TWO would
  // both be cut to the same name.
  dir.Write(std::string(60, 'L') + ".DBF", DatabaseFile({{"LCODE", 'C', 4}}));
  dir.Write("IDX_ONE.NTX", NtxFile("LCODE"));
  dir.Write("IDX_TWO.NTX", NtxFile("LCODE"));
}

/// What the hostile application's script must give in either database:
/// every table, the two long index names apart, and the keys' values for
/// the code 'ab' (a row the caller inserts): 'ab' padded to 4, then the
/// literal; the code page's 128 high characters are one character each.
const char* const kHostileTables =
    "bytes\ncust\nllllllllllllllllllllllllllllllllllllllllllllllllllllllllllll\ntablesample\n";
const char* const kSlashValue = "ab  \\ab  ); DROP TABLE cust; --";

// Little-endian, as the 8-byte fields are stored: the low half goes first.
std::string Le64(uint64_t v) { return Le32(static_cast<uint32_t>(v)) + Le32(static_cast<uint32_t>(v >> 32)); }

/// The tables of a migration: a dBASE III table with its memo file (every
/// rule of texts, numbers, dates, logical values, deletion flags and memos),
/// a UNIQUE index whose key repeats, a table cut short, and a Visual FoxPro
/// table (code page from its language-driver byte, currency, date and time,
/// integer, double, varchar and varbinary, null flags over two bytes, memo
/// and general fields of an FPT).
void WriteMigrationFixture(const TempDir& dir) {
  std::vector<FieldSpec> rows = {{"NAME", 'C', 8},  {"AMOUNT", 'N', 20, 4}, {"QTY", 'N', 5},   {"PRICE", 'N', 8, 2},
                                 {"SINCE", 'D', 8}, {"OK", 'L', 1},         {"NOTES", 'M', 10}};
  // Each string is one record of 61 bytes: the deletion flag, then fields of 8, 20, 5, 8, 8, 1 and
  // 10 bytes, so changing one value's length shifts everything after it. Record 2 is deleted
  // ('*'). Record 3 holds values that cannot be read: asterisks, "1.2.", 31 February, '?' and a
  // memo block past the end. Record 4 has an unknown flag 'X' and must be kept. Its QTY, 42,
  // repeats that of record 1.
  dir.Write("ROWS.DBF", TableWithRows(rows,
                                      {
                                          " O'Hara\\ 123456789012345.1234   42   12.5020240229T         1",
                                          "*GONE                            7    1.0019890307F          ",
                                          " \\.      ******************** 1.2.   -0.5020230231?        99",
                                          "X        -12345678901234.1234   42      .5        n          ",
                                      },
                                      0x83));
  dir.Write("ROWS.DBT", Dbt3File({"line 1\r\nline 2\ttab \\."}));
  // The unique flag meets two records with QTY 42. A UNIQUE index in SQL would refuse them, so
  // with the rows present the script must make a plain index.
  dir.Write("QTY.NDX", NdxFile("QTY", true));
  // dBASE IV: the memo file's block size from its header (64 here).
  dir.Write("D4.DBF", TableWithRows({{"M", 'M', 10}}, {"          1", "          2", "          9"}, 0x8B));
  // The second memo, 70 characters, is longer than a 64-byte block, so it reads back whole only if
  // the reader goes on into the next block. Record 3 points at block 9, which the file does not
  // have.
  dir.Write("D4.DBT", Dbt4File({"dBASE IV memo", std::string(70, 'y')}, 64));
  // The kept length is the header (32), one descriptor (32), its terminator (1), two records of 3
  // bytes and one byte of the third: 72 bytes. The header still says 3 records, but only "ab" and
  // "cd" are whole.
  dir.Write("CUT.DBF", TableWithRows({{"A", 'C', 2}}, {" ab", " cd", " ef"}).substr(0, 32 * 2 + 1 + 3 * 2 + 1));

  // The last number is the field's flag byte, in which 2 marks a field that can hold null. NOTE
  // has it and BIN has not, which decides how many bits each takes in _NullFlags.
  std::vector<FieldSpec> vfp = {{"CODE", 'C', 4},  {"PRICE", 'Y', 8}, {"STAMP", 'T', 8},
                                {"COUNT", 'I', 4}, {"RATE", 'B', 8},  {"NOTE", 'V', 6, 0, 2},
                                {"BIN", 'Q', 4},   {"MEMO", 'M', 4},  {"PIC", 'G', 4}};
  for (int i = 1; i <= 9; ++i) vfp.push_back({"N" + std::to_string(i), 'C', 1, 0, 2});
  // Bits are handed out in field order, lowest first: a varchar or varbinary takes one for
  // "shorter than the field", and a nullable field one for null. So NOTE has bits 0 and 1, BIN bit
  // 2, and N1 to N9 bits 3 to 11, which need two bytes. Record 1's 05 08 sets bits 0, 2 and 11:
  // NOTE and BIN are short and N9 is null. Record 2's FA 0F sets bit 1 and bits 3 to 11: NOTE and
  // N1 to N9 are null, and BIN is full.
  vfp.push_back({"_NullFlags", '0', 2, 0, 1});
  // The length is given because the memo begins with a zero byte, at which a plain C string would
  // end. The literal is split because the 'b' of "binary" would otherwise be read as another digit
  // of the hex escape.
  std::string memo = std::string(
      "\0\x01"
      "binary",
      8);
  // With blocks of 64 bytes, the 512-byte header fills blocks 0 to 7, so the three memos start at
  // blocks 8, 9 and 10, the numbers the records below hold. The list gives each memo's type: 1 is
  // text and 0 a picture.
  dir.Write("VFP.FPT", FptFile({"memo text", memo, "pic"}, 64, {1, 2, 0}));
  std::string two_five = Le64(0x4004000000000000);  // 2.5
  std::string tenth = Le64(0x3FB999999999999A);     // 0.1
  // The records test the limits: the largest and smallest 64-bit currency (stored times 10000),
  // day 2460310 with 86399999 milliseconds, which is 2023-12-31 23:59:59.999, and 0xFFFFFFFF,
  // which is the integer -1. A short varchar or varbinary keeps its length in its last byte, so
  // "hi" ends in 2. Byte 0x80 is the euro sign in CP1252, the code page that driver byte 0x03
  // names. Record 2's memo points at the picture in block 10, so it gives NULL and a comment.
  dir.Write("VFP.DBF",
            TableWithRows(vfp,
                          {
                              " \x80"
                              "ab " +
                                  Le64(0x7FFFFFFFFFFFFFFF) + Le32(2460310) + Le32(86399999) + Le32(0xFFFFFFFF) +
                                  two_five + std::string("hi\0\0\0\x02", 6) + std::string("\x01\x02\0\x02", 4) +
                                  Le32(8) + Le32(9) + "abcdefghi" + "\x05\x08",
                              std::string(" Z   ") + Le64(0x8000000000000000) + Le32(2451545) + Le32(0) + Le32(7) +
                                  tenth + "xxxxxx" + "wxyz" + Le32(10) + Le32(0) + "abcdefghi" + "\xFA\x0F",
                          },
                          0x30, 0x03));
}

std::string Script(const std::string& dir, const std::string& target) {
  // The exit status is checked with EXPECT, so on failure the report is still returned and the
  // caller's own checks run on it.
  RunResult r = RunInDir(dir, {"*.*", "--sql=" + target}, ShippedConfigDir());
  EXPECT_EQ(r.status, 0) << r.errors;
  return r.report;
}

/// The expression of index `name` in the script: what stands in the
/// parentheses after ON table, without DESC; and its WHERE condition.
std::pair<std::string, std::string> IndexParts(const std::string& script, const std::string& name) {
  size_t at = script.find("INDEX " + name + " ON ");
  // An index that is missing gives two empty strings; the loops over kValues assert on that before
  // they build a query from the expression.
  if (at == std::string::npos) return {};
  size_t open = script.find('(', at);
  size_t end = open;
  for (int depth = 0; end < script.size(); ++end) {
    // A doubled quote inside a literal needs no case of its own: the first quote ends one literal
    // and the second, on the next turn, opens another.
    if (script[end] == '\'') end = script.find('\'', end + 1);  // no parenthesis inside a literal counts
    if (script[end] == '(') ++depth;
    if (script[end] == ')' && --depth == 0) break;
  }
  std::string expression = script.substr(open + 1, end - open - 1);
  // DESC belongs to the index column and not to the expression, and it would be a syntax error in
  // the SELECT the tests build from the result.
  if (expression.size() > 5 && expression.substr(expression.size() - 5) == " DESC") {
    expression.resize(expression.size() - 5);
  }
  std::string where;
  size_t semicolon = script.find(";\n", end);
  size_t w = script.find(" WHERE ", end);
  // A WHERE found after the statement's own semicolon belongs to a later index, so it is ignored
  // and the condition stays empty.
  if (w != std::string::npos && w < semicolon) where = script.substr(w + 7, semicolon - w - 7);
  return {expression, where};
}

// Columns that are not named stay NULL. The two rows must differ in the keys of the unique indexes
// byname and tprice, or the insert fails. Their NCODE, NULL and 42, also gives PostgreSQL an order
// to sort by.
const char* const kAwkwardRows =
    "INSERT INTO alltypes (cname, ccity, ncode, nprice, dsince, lactive) VALUES "
    "(NULL, '12ab', NULL, NULL, NULL, NULL), ('ab', 'ROMA', 42, 1.5, '1989-03-07', TRUE);\n";

/// Each index's values for the two awkward rows (NULL first), as the
/// target quotes them, worked out from xBase's rules.
struct ValueCase {
  const char* index;
  const char* sqlite;
  const char* postgres;
};
// An xBase field has no null and has its full width, so a NULL counts as blanks, zero or false
// inside a longer key. For bypart, SUBSTR of the NULL name gives 3 blanks, RIGHT of '12ab' padded
// to 8 gives 2 more, and IIF gives 'N'. For tprice the second row is 1.5*2+42 = 45, which
// PostgreSQL prints with the two decimals of numeric(8,2). A bare TRIM keeps NULL as NULL.
const ValueCase kValues[] = {
    {"alltypes_byname", "'                  '\n'AB        19890307'\n", "'                  '\n'AB        19890307'\n"},
    {"alltypes_bycode", "'     012a'\n'    42ROM'\n", "'     012a'\n'    42ROM'\n"},
    {"alltypes_bypart", "'     N'\n'b    Y'\n", "'     N'\n'b    Y'\n"},
    {"alltypes_tname", "NULL\n'ab'\n", "NULL\n'ab'\n"},
    {"alltypes_tval", "12.0\n0.0\n", "'12'\n'0'\n"},
    {"alltypes_tlow", "'12ab'\n'roma'\n", "'12ab'\n'roma'\n"},
    {"alltypes_tprice", "0\n45.0\n", "'0'\n'45.00'\n"},
};

// One entry for each field of ALLTYPES.DBF, in the table's order. The %...% marks stand for types
// the two databases name differently, and ExpectedColumns fills them in.
const char* const kColumns[] = {"cname varchar(10)",
                                "ccity varchar(8)",
                                "clong text",
                                "ncode integer",
                                "nprice numeric(8,2)",
                                "nbig numeric(12,0)",
                                "frate double precision",
                                "dsince date",
                                "lactive boolean",
                                "mnotes text",
                                "iint integer",
                                "bbin %BLOB%",
                                "ycur numeric(19,4)",
                                "tstamp %TIMESTAMP%",
                                "vvar varchar(20)",
                                "qbin %BLOB%",
                                "wblob %BLOB%",
                                "ggen %BLOB%",
                                "ppic %BLOB%",
                                "ats %TIMESTAMP%",
                                "auto integer",
                                "order varchar(5)"};

std::string ExpectedColumns(const std::string& blob, const std::string& timestamp, const std::string& varchar) {
  std::vector<std::string> lines;
  // The entry is copied into a string because the replacements change it, while kColumns serves
  // both databases.
  for (std::string c : kColumns) {
    for (auto [from, to] : {std::pair<std::string, std::string>{"%BLOB%", blob}, {"%TIMESTAMP%", timestamp}}) {
      size_t at = c.find(from);
      if (at != std::string::npos) c.replace(at, from.size(), to);
    }
    size_t v = c.find("varchar");
    if (v != std::string::npos) c.replace(v, 7, varchar);
    lines.push_back(c);
  }
  return Lines(lines);
}

TEST(SqlInSqlite, EveryTableColumnAndIndexLoadsAndKeepsXbaseValues) {
  NEED(std::system("command -v sqlite3 >/dev/null 2>&1") == 0, "sqlite3");
  TempDir dir;
  WriteFixture(dir);
  std::string script = Script(dir.path(), "sqlite");
  TempDir work;
  work.Write("schema.sql", script);
  // With -bail, sqlite3 stops at the first error and returns a failing status; otherwise it would
  // go on with the next statement.
  Outcome load = RunCommand(work.path(), "(sqlite3 -bail db.sqlite < schema.sql)");
  ASSERT_EQ(load.status, 0) << load.err << script;
  EXPECT_EQ(load.err, "");
  // Each call is a new sqlite3 process on the same db.sqlite, so rows inserted by one call are
  // there for the next. The SQL goes through a file, which keeps its quotes and backslashes away
  // from the shell.
  auto query = [&](const std::string& sql) {
    work.Write("q.sql", sql);
    Outcome o = RunCommand(work.path(), "(sqlite3 -bail db.sqlite < q.sql)");
    EXPECT_EQ(o.status, 0) << o.err << sql;
    return o.out;
  };
  EXPECT_EQ(query("SELECT name || ' ' || lower(type) FROM pragma_table_info('alltypes');"),
            ExpectedColumns("blob", "timestamp", "varchar"));
  // Each line is the index's name, then 1 or 0 for unique, then 1 or 0 for partial. TUSER and
  // OTHER must be missing here, and the next two checks look for the comments that give the
  // reasons.
  EXPECT_EQ(
      query("SELECT name || ' ' || \"unique\" || ' ' || partial FROM pragma_index_list('alltypes') ORDER BY name;"),
      "alltypes_bycode 0 1\nalltypes_byname 1 0\nalltypes_bypart 0 1\nalltypes_tlow 0 0\nalltypes_tname 0 0\n"
      "alltypes_tprice 1 0\nalltypes_tval 0 0\n");
  EXPECT_NE(
      script.find("-- ALLTYPES.MDX tag TUSER: MYFUNC(CNAME)\n--   not made: the key cannot be translated: MYFUNC()"),
      std::string::npos);
  EXPECT_NE(script.find("-- OTHER.NDX: NOFIELD\n--   not made: no database of the set has every field of its key"),
            std::string::npos);

  // The indexes exist already, so the insert itself computes each key, NULLs included.
  query(kAwkwardRows);
  for (const ValueCase& v : kValues) {
    auto [expression, where] = IndexParts(script, v.index);
    ASSERT_FALSE(expression.empty()) << v.index;
    // quote() keeps NULL apart from an empty text and makes the padding blanks visible.
    EXPECT_EQ(query("SELECT quote(" + expression + ") FROM alltypes ORDER BY rowid;"), v.sqlite) << v.index;
  }
  // The condition is ALLTRIM(CCITY) = 'RO'. xBase's = compares only as far as the right side
  // reaches, so 'ROMA' matches and gives 1, while '12ab' gives 0.
  EXPECT_EQ(query("SELECT " + IndexParts(script, "alltypes_bypart").second + " FROM alltypes ORDER BY rowid;"),
            "0\n1\n");
  // LACTIVE is NULL in the first row and must give 0 like a false value, not NULL.
  EXPECT_EQ(query("SELECT " + IndexParts(script, "alltypes_bycode").second + " FROM alltypes ORDER BY rowid;"),
            "0\n1\n");
  // The descending flags.
  EXPECT_NE(query("SELECT sql FROM sqlite_master WHERE name = 'alltypes_bycode';").find(" DESC)"), std::string::npos);
  EXPECT_NE(query("SELECT sql FROM sqlite_master WHERE name = 'alltypes_tval';").find(" DESC)"), std::string::npos);
}

/// A PostgreSQL server of its own, in a temporary directory, listening on a
/// Unix socket only; stopped and removed when the object goes.
class PostgresServer {
 public:
  // Takes the newest version whose directory holds initdb; bin_ stays empty if there is none,
  // which Installed reports. The full path is kept because initdb and pg_ctl are called by it,
  // while psql is found through PATH.
  PostgresServer() {
    for (const auto& version : {"17", "16", "15", "14", "13"}) {
      std::string bin = std::string("/usr/lib/postgresql/") + version + "/bin";
      if (std::filesystem::exists(bin + "/initdb")) {
        bin_ = bin;
        break;
      }
    }
  }
  // A failed ASSERT returns from the test at once, so this destructor is what ends the server and
  // removes its files on such a path.
  ~PostgresServer() { Stop(); }
  // A copy would stop the same server and delete the same directory a second time.
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // Run as root, the test also needs a postgres user and runuser, because the server's programs
  // refuse to run as root.
  bool Installed() const {
    return !bin_.empty() && std::system("command -v psql >/dev/null 2>&1") == 0 &&
           (geteuid() != 0 || (getpwnam("postgres") != nullptr && std::system("command -v runuser >/dev/null") == 0));
  }

  /// Starts the server; false (and `why`) when it does not start.
  bool Start(std::string& why) {
    // mkdtemp writes the final name into this array, so it cannot be a string constant. The
    // server's socket goes into the directory too, and a Unix socket's path may be only about 100
    // bytes long, so the name has to stay short.
    char pattern[] = "/tmp/vexo-pg-XXXXXX";
    if (!mkdtemp(pattern)) {
      why = "no temporary directory";
      return false;
    }
    // Set before anything else can fail, so that Stop removes the directory even when the server
    // did not start.
    dir_ = pattern;
    // initdb refuses root: the server's files belong to the postgres user.
    if (geteuid() == 0) {
      struct passwd* pw = getpwnam("postgres");
      // mkdtemp makes the directory for its owner alone, so the postgres user could not enter it
      // without this change of owner.
      if (!pw || chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
        why = "cannot give the directory to postgres";
        return false;
      }
      as_ = "runuser -u postgres -- ";
    }
    // Trust authentication lets psql connect without a password. The C locale sorts by byte value,
    // so ORDER BY gives the same result on each machine, and UTF8 has room for the characters of
    // the code pages. Syncing to disk is left out because the data is thrown away.
    Outcome init = RunCommand(dir_, as_ + "timeout 120 " + bin_ + "/initdb -D " + dir_ +
                                        "/data -A trust -U postgres -E UTF8 --locale=C --no-sync");
    if (init.status != 0) {
      why = "initdb failed: " + init.err;
      return false;
    }
    // An empty listen_addresses turns TCP off, and -k puts the socket into the server's own
    // directory, where Psql looks for it with -h. With -w, pg_ctl returns once the server accepts
    // connections, so queries can follow at once.
    Outcome start = RunCommand(dir_, as_ + "timeout 120 " + bin_ + "/pg_ctl -D " + dir_ + "/data -w -t 60 -l " + dir_ +
                                         "/log -o \"-c listen_addresses='' -k " + dir_ + " -c fsync=off\" start");
    if (start.status != 0) {
      why = "pg_ctl start failed: " + start.err + ReadFile(dir_ + "/log");
      return false;
    }
    started_ = true;
    return true;
  }

  /// Runs psql with `file` (-f) against `database`; standard output.
  Outcome Psql(const std::string& database, const std::string& sql, const std::string& cwd = "") {
    std::string file = dir_ + "/q.sql";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before psql reads it.
    std::ofstream(file) << sql;
    // The outputs go to files of the command's directory: the server's own
    // unless the caller names one, never a directory another run shares.
    return RunCommand(cwd.empty() ? dir_ : cwd, "timeout 60 psql -X -q -At -v ON_ERROR_STOP=1 -h " + dir_ +
                                                    " -U postgres -d " + database + " -f " + file);
  }

  // The server is stopped before its directory is removed, and -w waits until it has gone. The
  // immediate mode skips the orderly shutdown, which costs nothing as the data is deleted next.
  // Clearing started_ and dir_ makes a second call do nothing, so a test may call this and leave
  // the destructor to call it again.
  void Stop() {
    if (started_) {
      RunCommand(dir_, as_ + "timeout 60 " + bin_ + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop");
      started_ = false;
    }
    if (!dir_.empty()) {
      std::error_code ignored;
      // The error_code form does not throw on a file it cannot remove, which matters because the
      // destructor comes through here.
      std::filesystem::remove_all(dir_, ignored);
      dir_.clear();
    }
  }

 private:
  std::string bin_;
  std::string dir_;
  std::string as_;
  bool started_ = false;
};

TEST(SqlInPostgres, EveryTableColumnAndIndexLoadsAndKeepsXbaseValues) {
  PostgresServer server;
  NEED(server.Installed(), "PostgreSQL (initdb, pg_ctl and psql)");
  std::string why;
  ASSERT_TRUE(server.Start(why)) << why;

  TempDir dir;
  WriteFixture(dir);
  std::string script = Script(dir.path(), "postgresql");
  // Each script gets a database of its own, and it must exist before the next psql can connect to
  // it.
  ASSERT_EQ(server.Psql("postgres", "CREATE DATABASE fixture;").status, 0);
  Outcome load = server.Psql("fixture", script);
  ASSERT_EQ(load.status, 0) << load.err << script;
  // psql writes notices and warnings to standard error with status 0, so this check is stricter
  // than the one on the status.
  EXPECT_EQ(load.err, "");
  auto query = [&](const std::string& sql) {
    Outcome o = server.Psql("fixture", sql);
    EXPECT_EQ(o.status, 0) << o.err << sql;
    return o.out;
  };
  // format_type writes "character varying", which the query shortens to the spelling kColumns
  // uses. The condition attnum > 0 leaves out PostgreSQL's system columns.
  EXPECT_EQ(query("SELECT attname || ' ' || replace(format_type(atttypid, atttypmod), 'character varying', 'varchar') "
                  "FROM pg_attribute WHERE attrelid = 'alltypes'::regclass AND attnum > 0 ORDER BY attnum;"),
            ExpectedColumns("bytea", "timestamp without time zone", "varchar"));
  // The value 'd' means GENERATED BY DEFAULT: the column numbers new rows itself but still accepts
  // a number given in an INSERT.
  EXPECT_EQ(query("SELECT attname FROM pg_attribute WHERE attrelid = 'alltypes'::regclass AND attidentity = 'd';"),
            "auto\n");
  EXPECT_EQ(
      query("SELECT c.relname || ' ' || i.indisunique || ' ' || (i.indpred IS NOT NULL) FROM pg_index i "
            "JOIN pg_class c ON c.oid = i.indexrelid WHERE i.indrelid = 'alltypes'::regclass ORDER BY 1;"),
      "alltypes_bycode false true\nalltypes_byname true false\nalltypes_bypart false true\nalltypes_tlow false false\n"
      "alltypes_tname false false\nalltypes_tprice true false\nalltypes_tval false false\n");
  EXPECT_NE(query("SELECT pg_get_indexdef('alltypes_bycode'::regclass);").find(" DESC)"), std::string::npos);
  EXPECT_NE(query("SELECT pg_get_indexdef('alltypes_byname'::regclass);").find("vexo_dtos(dsince)"), std::string::npos);
  // PostgreSQL accepts only immutable functions ('i') in an index key, so the byname index depends
  // on vexo_dtos being declared so.
  EXPECT_EQ(query("SELECT provolatile FROM pg_proc WHERE proname = 'vexo_dtos';"), "i\n");

  query(kAwkwardRows);
  for (const ValueCase& v : kValues) {
    auto [expression, where] = IndexParts(script, v.index);
    ASSERT_FALSE(expression.empty()) << v.index;
    // quote_literal of NULL is NULL, which psql prints as an empty line; COALESCE makes it the
    // word NULL that kValues has. Tables here have no rowid, so the rows are ordered by ncode,
    // with the NULL row first.
    EXPECT_EQ(
        query("SELECT COALESCE(quote_literal(" + expression + "), 'NULL') FROM alltypes ORDER BY ncode NULLS FIRST;"),
        v.postgres)
        << v.index;
  }
  EXPECT_EQ(
      query("SELECT " + IndexParts(script, "alltypes_bypart").second + " FROM alltypes ORDER BY ncode NULLS FIRST;"),
      "f\nt\n");

  // The example application's script loads as a whole.
  std::string examples = std::string(VEXO_SOURCE_DIR) + "/examples";
  // No target is named here, and the result must still load into PostgreSQL.
  RunResult r = RunInDir(examples, {"*.*", "--sql"}, ShippedConfigDir());
  ASSERT_EQ(r.status, 0) << r.errors;
  ASSERT_EQ(server.Psql("postgres", "CREATE DATABASE examples;").status, 0);
  Outcome loaded = server.Psql("examples", r.report);
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(server
                .Psql("examples",
                      "SELECT tablename || ' ' || indexname FROM pg_indexes WHERE schemaname = 'public' "
                      "ORDER BY 1;")
                .out,
            "customer customer_custname\ncustomer customer_custno\ninvoice invoice_amount\ninvoice invoice_custdate\n"
            "invoice invoice_custno\ninvoice invoice_invdate\ninvoice invoice_invno\nitems items_items\n");
  server.Stop();
}

TEST(SqlInSqlite, TheExampleApplicationLoads) {
  NEED(std::system("command -v sqlite3 >/dev/null 2>&1") == 0, "sqlite3");
  std::string examples = std::string(VEXO_SOURCE_DIR) + "/examples";
  RunResult r = RunInDir(examples, {"*.*", "--sql=sqlite"}, ShippedConfigDir());
  ASSERT_EQ(r.status, 0) << r.errors;
  TempDir work;
  // The queries are appended to the script, so the exact comparison of the output also shows that
  // the script itself prints nothing.
  work.Write("schema.sql", r.report +
                               "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name;\n"
                               "SELECT name || ' ' || lower(type) FROM pragma_table_info('customer');\n");
  Outcome o = RunCommand(work.path(), "(sqlite3 -bail db.sqlite < schema.sql)");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "customer_custname\ncustomer_custno\ninvoice_amount\ninvoice_custdate\ninvoice_custno\ninvoice_invdate\n"
            "invoice_invno\nitems_items\n"
            "custno integer\ncustname varchar(30)\ncity varchar(20)\nbalance numeric(10,2)\nsince date\n"
            "active boolean\nnotes text\n");
}

TEST(SqlInSqlite, DamagedFilesAreCommentsAndTheRestLoads) {
  NEED(std::system("command -v sqlite3 >/dev/null 2>&1") == 0, "sqlite3");
  TempDir dir;
  std::string good = DatabaseFile({{"CODE", 'C', 4}, {"QTY", 'N', 5}});
  dir.Write("GOOD.DBF", good);
  // The header and the first descriptor end at byte 64 and the second would end at 96. The table
  // must still be made, with CODE as its one column.
  dir.Write("CUT.DBF", good.substr(0, 80));  // ends inside its second descriptor
  dir.Write("EMPTY.DBF", "");
  // The key ends in a line end, byte 0x01 and byte 0xFF. In the script's comment the two control
  // characters must become '?', so that the comment stays on one line, and 0xFF becomes the
  // no-break space it is in CP437, written in UTF-8 as C2 A0.
  dir.Write("FORGED.NTX", NtxFile("CODE'); DROP TABLE good; --\n\x01\xFF"));
  dir.Write("GOOD.NDX", NdxFile("CODE+STR(QTY,5)").substr(0, 60));  // a short header, its key whole
  std::string script = Script(dir.path(), "sqlite");
  TempDir work;
  work.Write("schema.sql", script + "SELECT name FROM sqlite_master ORDER BY name;\n");
  Outcome o = RunCommand(work.path(), "(sqlite3 -bail db.sqlite < schema.sql)");
  ASSERT_EQ(o.status, 0) << o.err << script;
  // The list shows that the table good was not dropped, that its index was made from the shortened
  // file, and that EMPTY and FORGED gave neither table nor index.
  EXPECT_EQ(o.out, "cut\ngood\ngood_good\n");
  EXPECT_NE(script.find("-- problem: CUT.DBF: the file ends inside the field descriptors\n"), std::string::npos);
  EXPECT_NE(script.find("-- problem: EMPTY.DBF: the file ends inside its header\n"), std::string::npos);
  EXPECT_NE(script.find("-- problem: GOOD.NDX: the file ends inside its header\n"), std::string::npos);
  EXPECT_NE(script.find("-- EMPTY.DBF: 0 records\n-- no table: no field of it could be read\n"), std::string::npos);
  EXPECT_NE(script.find("-- FORGED.NTX: CODE'); DROP TABLE good; --??\xC2\xA0\n"), std::string::npos) << script;
}

TEST(SqlInSqlite, HostileNamesKeysAndBytesStayData) {
  NEED(std::system("command -v sqlite3 >/dev/null 2>&1") == 0, "sqlite3");
  TempDir dir;
  WriteHostileFixture(dir);
  std::string script = Script(dir.path(), "sqlite");
  TempDir work;
  work.Write("schema.sql", script);
  Outcome load = RunCommand(work.path(), "(sqlite3 -bail db.sqlite < schema.sql)");
  ASSERT_EQ(load.status, 0) << load.err << script;
  auto query = [&](const std::string& sql) {
    work.Write("q.sql", sql);
    Outcome o = RunCommand(work.path(), "(sqlite3 -bail db.sqlite < q.sql)");
    EXPECT_EQ(o.status, 0) << o.err << sql;
    return o.out;
  };
  EXPECT_EQ(query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"), kHostileTables);
  EXPECT_EQ(query("SELECT count(*) FROM pragma_table_info('bytes');"), "255\n");
  EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name LIKE 'llll%';"), "2\n");
  EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'cust';"), "5\n");
  // The code goes in without padding; the key expressions must pad it to the field's 4 characters
  // themselves.
  query("INSERT INTO cust VALUES ('ab');");
  EXPECT_EQ(query("SELECT " + IndexParts(script, "cust_slash").first + " FROM cust;"), std::string(kSlashValue) + "\n");
  EXPECT_EQ(query("SELECT length(" + IndexParts(script, "cust_low").first + ") FROM cust;"), "130\n");
  // length() counts characters and not bytes: 4 of the code and 128 of the literal, although those
  // take more than one byte each in UTF-8.
  EXPECT_EQ(query("SELECT length(" + IndexParts(script, "cust_high").first + ") FROM cust;"), "132\n");
}

TEST(SqlNames, EveryKeywordOfSqliteIsQuoted) {
#ifdef VEXO_HAVE_SQLITE3
  int count = sqlite3_keyword_count();
  // Guards the loop below, which would pass without checking a single word if the list were empty.
  ASSERT_GT(count, 100);
  for (int i = 0; i < count; ++i) {
    const char* name = nullptr;
    int length = 0;
    ASSERT_EQ(sqlite3_keyword_name(i, &name, &length), SQLITE_OK);
    // SQLite does not end the keyword with a zero byte, so the string must be built from the
    // pointer and the length.
    std::string word = LowerAscii(std::string(name, static_cast<size_t>(length)));
    EXPECT_EQ(SqlSafe(SqlPlace::Identifier, word), "\"" + word + "\"");
  }
#else
  NEED(false, "SQLite's library (libsqlite3-dev)");
#endif
}

TEST(SqlInPostgres, HostileNamesKeysAndBytesStayDataWhateverTheServerSays) {
  PostgresServer server;
  NEED(server.Installed(), "PostgreSQL (initdb, pg_ctl and psql)");
  std::string why;
  ASSERT_TRUE(server.Start(why)) << why;

  // Every word the server's own list reserves in some way is quoted.
  Outcome words = server.Psql("postgres", "SELECT word FROM pg_get_keywords() WHERE catcode <> 'U' ORDER BY 1;");
  ASSERT_EQ(words.status, 0) << words.err;
  size_t reserved = 0;
  // Takes the output line by line; the loop ends when no further line end is found.
  for (size_t at = 0, end; (end = words.out.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string word = words.out.substr(at, end - at);
    EXPECT_EQ(SqlSafe(SqlPlace::Identifier, word), "\"" + word + "\"");
    ++reserved;
  }
  EXPECT_GT(reserved, 100u);

  TempDir dir;
  WriteHostileFixture(dir);
  std::string script = Script(dir.path(), "postgresql");
  // With "on", a backslash in an ordinary '...' literal is a plain character; with "off" it is an
  // escape. The same script must load and give the same values under both.
  for (const char* conforming : {"on", "off"}) {
    std::string db = std::string("hostile_") + conforming;
    // The setting is stored with the database and applies to sessions opened later, so the psql
    // calls that follow start with it.
    ASSERT_EQ(server
                  .Psql("postgres", "CREATE DATABASE " + db + ";\nALTER DATABASE " + db +
                                        " SET standard_conforming_strings = " + conforming + ";")
                  .status,
              0);
    TempDir work;
    // psql runs in a directory of this round's own, because the \! command hidden in a file name
    // would create PWNED in the current directory.
    Outcome load = server.Psql(db, script, work.path());
    ASSERT_EQ(load.status, 0) << conforming << load.err << script;
    // PostgreSQL reports an identifier it has to shorten as a notice on standard error, so an
    // empty output shows that the script cut the long index names itself.
    EXPECT_EQ(load.err, "") << conforming;
    EXPECT_FALSE(std::filesystem::exists(work / "PWNED"));
    auto query = [&](const std::string& sql) {
      Outcome o = server.Psql(db, sql);
      EXPECT_EQ(o.status, 0) << o.err << sql;
      return o.out;
    };
    EXPECT_EQ(query("SHOW standard_conforming_strings;"), std::string(conforming) + "\n");
    EXPECT_EQ(query("SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY 1;"), kHostileTables);
    EXPECT_EQ(query("SELECT count(*) FROM pg_attribute WHERE attrelid = 'bytes'::regclass AND attnum > 0;"), "255\n");
    EXPECT_EQ(query("SELECT count(*) FROM pg_indexes WHERE tablename LIKE 'llll%';"), "2\n");
    EXPECT_EQ(query("SELECT count(*) FROM pg_indexes WHERE tablename = 'cust';"), "5\n");
    query("INSERT INTO cust VALUES ('ab');");
    // The queries are this test's own: they set the server's rule first.
    std::string on = "SET standard_conforming_strings = on;\n";
    EXPECT_EQ(query(on + "SELECT " + IndexParts(script, "cust_slash").first + " FROM cust;"),
              std::string(kSlashValue) + "\n");
    EXPECT_EQ(query(on + "SELECT length(" + IndexParts(script, "cust_low").first + ") FROM cust;"), "130\n");
    EXPECT_EQ(query(on + "SELECT length(" + IndexParts(script, "cust_high").first + ") FROM cust;"), "132\n");
  }
  server.Stop();
}

/// The rows of the migration fixture as each database gives them back, one
/// line a row, worked out from the rules.
const char* const kRowsSqlite =
    "'O''Hara\\'|7901234496790088|42|12.5|'2024-02-29'|1|'line 1\\r\\nline 2\\ttab \\.'\n"
    "'\\.'|NULL|NULL|-0.5|NULL|NULL|NULL\n"
    "''|-6320987597431871|42|0.5|NULL|0|NULL\n";
// The amount keeps all its digits in numeric(20,4), and a price of .5 is printed with both
// decimals. The blank name of the last row is an empty text, while blank or unreadable numbers,
// dates and logical values are NULL.
const char* const kRowsPostgres =
    "O'Hara\\|123456789012345.1234|42|12.50|2024-02-29|t|line 1\\r\\nline 2\\ttab \\.\n"
    "\\.|NULL|NULL|-0.50|NULL|NULL|NULL\n"
    "|-12345678901234.1234|42|0.50|NULL|f|NULL\n";
// The flag bits show here: N9 alone is NULL in the first row, N1 to N9 are in the second.
// PostgreSQL prints bytes as \x and hex digits, so "wxyz" is \x7778797a.
const char* const kVfpPostgres =
    "€ab|922337203685477.5807|2023-12-31 23:59:59.999|-1|2.5|hi|\\x0102|memo text|\\x000162696e617279|"
    "a|b|c|d|e|f|g|h|NULL\n"
    "Z|-922337203685477.5808|2000-01-01 00:00:00|7|0.1|NULL|\\x7778797a|NULL|NULL|"
    "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL\n";
// The prices are the stored doubles times 8, to match the query. The time keeps its ".000" because
// SQLite returns the text as it was loaded.
const char* const kVfpSqlite =
    "'€ab'|7378697629483821|'2023-12-31 23:59:59.999'|-1|2.5|'hi'|X'0102'|'memo text'|X'000162696E617279'|"
    "'a'|'b'|'c'|'d'|'e'|'f'|'g'|'h'|NULL\n"
    "'Z'|-7378697629483821|'2000-01-01 00:00:00.000'|7|0.1|NULL|X'7778797A'|NULL|NULL|"
    "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL\n";

/// The comments the migration's rows must give in either script.
void ExpectRowComments(const std::string& script) {
  // Record numbers count the file's records, deleted ones included: record 3 of ROWS.DBF is the
  // second row loaded. The flag 0x58 is the 'X' of record 4.
  for (const char* line : {
           "-- texts in CP437 (no language-driver byte names a code page)\nCREATE TABLE \"rows\"",
           "-- texts in CP1252 (the table's language-driver byte 0x03)\n",
           "-- ROWS.DBF: 3 rows; deleted records left out: 1\n",
           "-- problem: record 3, field AMOUNT: \"********************\" is no number\n",
           "-- problem: record 3, field QTY: \" 1.2.\" is no number\n",
           "-- problem: record 3, field SINCE: \"20230231\" is no date of the calendar\n",
           "-- problem: record 3, field NOTES: the memo block 99 is past the memo file's end\n",
           "-- problem: record 4: the deletion flag is 0x58: the record is kept\n",
           "-- CUT.DBF: 2 rows\n-- problem: the header promises 3 records; the file holds 2 whole ones\n",
           "-- problem: record 2, field MEMO: the memo is a picture, not a text\n",
           "-- problem: record 3, field M: the memo block 9 is past the memo file's end\n",
           "--   UNIQUE in xBase, which hides the records that repeat a key: a plain index here",
       }) {
    EXPECT_NE(script.find(line), std::string::npos) << line << "\n" << script;
  }
}

std::string RowsScript(const std::string& dir, const std::string& target, const std::vector<std::string>& more = {}) {
  std::vector<std::string> args = {"*.*", "--sql=" + target, "--rows"};
  args.insert(args.end(), more.begin(), more.end());
  RunResult r = RunInDir(dir, args, ShippedConfigDir());
  EXPECT_EQ(r.status, 0) << r.errors;
  return r.report;
}

TEST(SqlRowsInSqlite, EveryValueLoadsAndReadsBack) {
  NEED(std::system("command -v sqlite3 >/dev/null 2>&1") == 0, "sqlite3");
  TempDir dir;
  WriteMigrationFixture(dir);
  std::string script = RowsScript(dir.path(), "sqlite");
  ExpectRowComments(script);
  TempDir work;
  work.Write("rows.sql", script);
  Outcome load = RunCommand(work.path(), "(sqlite3 -bail db.sqlite < rows.sql)");
  ASSERT_EQ(load.status, 0) << load.err << script;
  auto query = [&](const std::string& sql) {
    work.Write("q.sql", sql);
    Outcome o = RunCommand(work.path(), "(sqlite3 -bail db.sqlite < q.sql)");
    EXPECT_EQ(o.status, 0) << o.err << sql;
    return o.out;
  };
  // SQLite keeps those numbers as reals: the nearest doubles, whole after
  // a product by a power of two (123456789012345.125 * 64, and
  // -12345678901234.123046875 * 512; the largest currency is
  // 922337203685477.625 * 8).
  EXPECT_EQ(query("SELECT quote(name), quote(CAST(amount * (CASE WHEN amount > 0 THEN 64 ELSE 512 END) AS INTEGER)), "
                  "quote(qty), quote(price), quote(since), quote(ok), "
                  "quote(replace(replace(replace(notes, char(13), '\\r'), char(10), '\\n'), char(9), '\\t')) "
                  "FROM \"rows\" ORDER BY rowid;"),
            kRowsSqlite);
  EXPECT_EQ(query("SELECT quote(code), quote(CAST(price * 8 AS INTEGER)), quote(stamp), quote(count), quote(rate), "
                  "quote(note), quote(bin), "
                  "quote(memo), quote(pic), quote(n1), quote(n2), quote(n3), quote(n4), quote(n5), quote(n6), "
                  "quote(n7), quote(n8), quote(n9) FROM vfp ORDER BY rowid;"),
            kVfpSqlite);
  EXPECT_EQ(query("SELECT a FROM cut ORDER BY rowid;"), "ab\ncd\n");
  EXPECT_EQ(query("SELECT quote(m) FROM d4 ORDER BY rowid;"),
            "'dBASE IV memo'\n'" + std::string(70, 'y') + "'\nNULL\n");
  // The unique index of QTY must be a plain one here, since two of the loaded rows have the value
  // 42.
  EXPECT_EQ(query("SELECT \"unique\" FROM pragma_index_list('rows');"), "0\n");

  // --deleted=keep: the deleted record too, with its flag; --keep-blanks.
  std::string kept = RowsScript(dir.path(), "sqlite", {"--deleted=KEEP", "--keep-blanks"});
  EXPECT_NE(kept.find("-- ROWS.DBF: 4 rows; deleted records among them (_deleted true): 1\n"), std::string::npos)
      << kept;
  // A second directory gives a second db.sqlite; the tables of the first script already exist in
  // the other one.
  TempDir work2;
  work2.Write("rows.sql", kept + "SELECT quote(name), _deleted FROM \"rows\" ORDER BY rowid;\n");
  Outcome o = RunCommand(work2.path(), "(sqlite3 -bail db.sqlite < rows.sql)");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "'O''Hara\\ '|0\n'GONE    '|1\n'\\.      '|0\n'        '|0\n");
}

TEST(SqlRowsInPostgres, EveryValueLoadsAndReadsBack) {
  PostgresServer server;
  NEED(server.Installed(), "PostgreSQL (initdb, pg_ctl and psql)");
  std::string why;
  ASSERT_TRUE(server.Start(why)) << why;
  TempDir dir;
  WriteMigrationFixture(dir);
  std::string script = RowsScript(dir.path(), "postgresql");
  ExpectRowComments(script);
  ASSERT_EQ(server.Psql("postgres", "CREATE DATABASE rows;").status, 0);
  Outcome load = server.Psql("rows", script);
  ASSERT_EQ(load.status, 0) << load.err << script;
  EXPECT_EQ(load.err, "");
  auto query = [&](const std::string& sql) {
    // Without this setting psql prints NULL as nothing, and it could not be told from an empty
    // text.
    Outcome o = server.Psql("rows", "\\pset null NULL\n" + sql);
    EXPECT_EQ(o.status, 0) << o.err << sql;
    return o.out;
  };
  // ctid is a row's physical place in its table. The rows are inserted once and not updated, so it
  // gives their order in the script.
  EXPECT_EQ(query("SELECT name, amount, qty, price, since, ok, "
                  "replace(replace(replace(notes, chr(13), '\\r'), chr(10), '\\n'), chr(9), '\\t') "
                  "FROM \"rows\" ORDER BY ctid;"),
            kRowsPostgres)
      << server.Psql("rows", "SELECT count(*) FROM \"rows\";").out;
  EXPECT_EQ(query("SELECT code, price, stamp, count, rate, note, bin, memo, pic, n1, n2, n3, n4, n5, n6, n7, n8, n9 "
                  "FROM vfp ORDER BY ctid;"),
            kVfpPostgres);
  EXPECT_EQ(query("SELECT a FROM cut ORDER BY ctid;"), "ab\ncd\n");
  EXPECT_EQ(query("SELECT m FROM d4 ORDER BY ctid;"), "dBASE IV memo\n" + std::string(70, 'y') + "\nNULL\n");
  // The name needs its double quotes even inside the string, because regclass reads it by the
  // rules for identifiers and ROWS is a keyword.
  EXPECT_EQ(query("SELECT indisunique FROM pg_index WHERE indrelid = '\"rows\"'::regclass;"), "f\n");
  server.Stop();
}

TEST(CsvTables, OneFilePerTableByTheRulesOfTheRows) {
  TempDir dir;
  WriteMigrationFixture(dir);
  RunResult r = RunInDir(dir.path(), {"*.*", "--csv=out"}, ShippedConfigDir());
  ASSERT_EQ(r.status, 0) << r.errors;
  // With --csv the tables go to files and the problems to standard error, so nothing is left for
  // the report.
  EXPECT_EQ(r.report, "");
  // An empty field is NULL and "" is an empty text, as the blank name of the last row shows. The
  // memo is quoted for its line break. Numbers keep the decimals they have in the file, so .5
  // becomes 0.5 here where PostgreSQL prints 0.50.
  EXPECT_EQ(dir.Read("out/rows.csv"),
            "name,amount,qty,price,since,ok,notes\r\n"
            "O'Hara\\,123456789012345.1234,42,12.50,2024-02-29,true,\"line 1\r\nline 2\ttab \\.\"\r\n"
            "\\.,,,-0.50,,,\r\n"
            "\"\",-12345678901234.1234,42,0.5,,false,\r\n");
  EXPECT_EQ(dir.Read("out/cut.csv"), "a\r\nab\r\ncd\r\n");
  EXPECT_NE(dir.Read("out/vfp.csv").find("\r\nZ,-922337203685477.5808,2000-01-01 00:00:00.000,7,0.1,,\\x7778797a,,,"),
            std::string::npos);
  EXPECT_NE(r.errors.find("vexo: ROWS.DBF: record 3, field AMOUNT: \"********************\" is no number\n"),
            std::string::npos)
      << r.errors;
  EXPECT_NE(r.errors.find("vexo: CUT.DBF: the header promises 3 records; the file holds 2 whole ones\n"),
            std::string::npos);

  // --deleted=keep adds the flag's column; a second run replaces its own files.
  RunResult kept = RunInDir(dir.path(), {"*.*", "--csv=out", "--deleted=keep"}, ShippedConfigDir());
  ASSERT_EQ(kept.status, 0) << kept.errors;
  EXPECT_EQ(dir.Read("out/cut.csv"), "a,_deleted\r\nab,false\r\ncd,false\r\n");
  // The deleted record comes out with true in the added column; its blank amount and memo are
  // empty fields.
  EXPECT_NE(dir.Read("out/rows.csv").find("\r\nGONE,,7,1.00,1989-03-07,false,,true\r\n"), std::string::npos);

  // A user's file of the same name is never written over.
  dir.Write("mine/rows.csv", "my own");
  // The directory holds a rows.csv that no earlier run wrote. The whole run must be refused with
  // status 2, and no file written for the other tables either, which the check on cut.csv shows.
  RunResult refused = RunInDir(dir.path(), {"*.*", "--csv=mine"}, ShippedConfigDir());
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(dir.Read("mine/rows.csv"), "my own");
  EXPECT_FALSE(std::filesystem::exists(dir / "mine/cut.csv"));
  EXPECT_EQ(RunInDir(dir.path(), {"*.*", "--csv=out", "F=X.TXT"}, ShippedConfigDir()).status, 2);
}

}  // namespace
}  // namespace vexo
