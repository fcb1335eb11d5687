#include <gtest/gtest.h>

#include "data_fixtures.h"
#include "formats/readers.h"
#include "model/key_expression.h"
#include "model/tables.h"
#include "platform/files.h"
#include "test_support.h"
#include "views/sql.h"

namespace vexo {
namespace {

DatabaseRecord Read(const std::string& bytes) {
  auto in = InputFile::FromBytes(bytes);
  return ReadDatabaseRecord(*in);
}

TableFile CustomerTable() {
  return TableFile{"T.DBF", "T.DBF", "T",
                   Read(DatabaseFile({{"NAME", 'C', 10},
                                      {"CITY", 'C', 8},
                                      {"CODE", 'N', 6},
                                      {"PRICE", 'N', 8, 2},
                                      {"SINCE", 'D', 8},
                                      {"ACTIVE", 'L', 1},
                                      {"NOTES", 'M', 10}}))};
}

CodePage Cp437() { return *CodePage::Named("CP437"); }

struct KeyCase {
  const char* key;
  bool condition;
  const char* postgres;
  const char* sqlite;
};

// Every translatable form, worked out from the rules: a text field in a
// concatenation is padded to its width and NULL counts as blanks, a NULL
// number as 0, a NULL logical value as false.
const KeyCase kKeys[] = {
    {"NAME", false, "name", "name"},
    {"UPPER(NAME)", false, "(upper(name))", "(upper(name))"},
    {"NAME+CITY", false, "(rpad(COALESCE(name, ''), 10) || rpad(COALESCE(city, ''), 8))",
     "(substr(COALESCE(name, '') || '          ', 1, 10) || substr(COALESCE(city, '') || '        ', 1, 8))"},
    {"STR(CODE,6)+DTOS(SINCE)", false, "(lpad(round(COALESCE(code, 0)::numeric, 0)::text, 6) || vexo_dtos(since))",
     "(printf('%6.0f', COALESCE(code, 0)) || COALESCE(strftime('%Y%m%d', since), '        '))"},
    {"STR(PRICE,9,2)", false, "(lpad(round(COALESCE(price, 0)::numeric, 2)::text, 9))",
     "(printf('%9.2f', COALESCE(price, 0)))"},
    {"SUBSTR(NAME,2,3)", false, "(substr(rpad(COALESCE(name, ''), 10), 2, 3))",
     "(substr(substr(COALESCE(name, '') || '          ', 1, 10), 2, 3))"},
    {"left(name,4)+RIGHT(CITY,2)", false,
     "(substr(rpad(COALESCE(name, ''), 10), 1, 4) || right(rpad(COALESCE(city, ''), 8), 2))",
     "(substr(substr(COALESCE(name, '') || '          ', 1, 10), 1, 4) || "
     "substr(substr(COALESCE(city, '') || '        ', 1, 8), -2))"},
    {"TRIM(NAME)+CITY", false, "(COALESCE(rtrim(name), '') || rpad(COALESCE(city, ''), 8))",
     "(COALESCE(rtrim(name), '') || substr(COALESCE(city, '') || '        ', 1, 8))"},
    {"IIF(ACTIVE,'A','B')+NAME", false,
     "(CASE WHEN COALESCE(active, FALSE) THEN 'A' ELSE 'B' END || rpad(COALESCE(name, ''), 10))",
     "(CASE WHEN COALESCE(active, 0) THEN 'A' ELSE 'B' END || substr(COALESCE(name, '') || '          ', 1, 10))"},
    {"VAL(CITY)", false, "(COALESCE(substring(ltrim(city) from '^[-+]?(?:[0-9]+[.]?[0-9]*|[.][0-9]+)')::numeric, 0))",
     "(COALESCE(CAST(city AS REAL), 0))"},
    {"LOWER(LTRIM(CITY))", false, "(lower(ltrim(city)))", "(lower(ltrim(city)))"},
    {"ALLTRIM(NAME)", false, "(trim(name))", "(trim(name))"},
    {"-CODE*2+PRICE", false, "(((-COALESCE(code, 0) * 2) + COALESCE(price, 0)))",
     "(((-COALESCE(code, 0) * 2) + COALESCE(price, 0)))"},
    {"cust->NAME+CUST->CITY", false, "(rpad(COALESCE(name, ''), 10) || rpad(COALESCE(city, ''), 8))",
     "(substr(COALESCE(name, '') || '          ', 1, 10) || substr(COALESCE(city, '') || '        ', 1, 8))"},
    {"NAME+\"O'K\"", false, "(rpad(COALESCE(name, ''), 10) || 'O''K')",
     "(substr(COALESCE(name, '') || '          ', 1, 10) || 'O''K')"},
    {"ACTIVE", true, "COALESCE(active, FALSE)", "COALESCE(active, 0)"},
    {"CODE > 100 .AND. .NOT. ACTIVE", true, "((COALESCE(code, 0) > 100) AND (NOT COALESCE(active, FALSE)))",
     "((COALESCE(code, 0) > 100) AND (NOT COALESCE(active, 0)))"},
    {"NAME = 'AB'", true, "(substr(rpad(COALESCE(name, ''), 10), 1, 2) = 'AB')",
     "(substr(substr(COALESCE(name, '') || '          ', 1, 10), 1, 2) = 'AB')"},
    {"CITY # NAME .OR. SINCE >= SINCE", true,
     "((rtrim(COALESCE(city, '')) <> rtrim(COALESCE(name, ''))) OR (since >= since))",
     "((rtrim(COALESCE(city, '')) <> rtrim(COALESCE(name, ''))) OR (since >= since))"},
    {"'X' $ NAME", true, "(strpos(rpad(COALESCE(name, ''), 10), 'X') > 0)",
     "(instr(substr(COALESCE(name, '') || '          ', 1, 10), 'X') > 0)"},
};

TEST(SqlKeys, EachFormTranslatesForBothTargets) {
  TableFile table = CustomerTable();
  CodePage page = Cp437();
  for (const KeyCase& c : kKeys) {
    KeyTranslation pg = TranslateKey(c.key, table, SqlTarget::PostgreSql, page, c.condition);
    KeyTranslation lite = TranslateKey(c.key, table, SqlTarget::Sqlite, page, c.condition);
    EXPECT_EQ(pg.sql, c.postgres) << c.key << ": " << pg.why;
    EXPECT_EQ(lite.sql, c.sqlite) << c.key << ": " << lite.why;
  }
  EXPECT_TRUE(TranslateKey("DTOS(SINCE)", table, SqlTarget::PostgreSql, page, false).usesDtos);
  EXPECT_FALSE(TranslateKey("DTOS(SINCE)", table, SqlTarget::Sqlite, page, false).usesDtos);
  KeyTranslation descend = TranslateKey("DESCEND(NAME)", table, SqlTarget::Sqlite, page, false);
  EXPECT_TRUE(descend.descending);
  EXPECT_EQ(descend.sql, "name");
}

TEST(SqlKeys, UntranslatableKeysSayWhy) {
  const std::pair<std::string, const char*> kCases[] = {
      {"MYFUNC(NAME)", "MYFUNC() is not a function VEXO translates"},
      {"DTOC(SINCE)", "DTOC() is not a function VEXO translates"},
      {"&KEYVAR", "a macro (&KEYVAR)"},
      {"SINCE+30", "date arithmetic"},
      {"CUST->NAME+X->CITY", "it names fields of two work areas (CUST->NAME)"},
      {"M->KEY", "it names a memory variable (M->KEY)"},
      {"NOPE", "NOPE is not a field of T.DBF"},
      {"NAME+", "the expression cannot be read (the expression ends too early)"},
      {"(NAME", "the expression cannot be read (a parenthesis is not closed)"},
      {"CODE/2", "division"},
      {"NAME+CODE", "'+' is given a text"},
      {"SUBSTR(NAME,CODE,2)", "SUBSTR() is given a length or position that is not a whole number"},
      {"IIF(ACTIVE,NAME,CODE)", "IIF() gives values of two types"},
      {"UPPER(NOTES,1)", "UPPER() is given 2 arguments"},
      {"LEFT(" + std::string(100, '(') + "NAME", "nested too deeply"},
  };
  TableFile table = CustomerTable();
  for (const auto& [key, why] : kCases) {
    KeyTranslation t = TranslateKey(key, table, SqlTarget::PostgreSql, Cp437(), false);
    EXPECT_EQ(t.sql, "") << key;
    EXPECT_NE(t.why.find(why), std::string::npos) << key << " gave: " << t.why;
  }
}

TEST(SqlKeys, LiteralsComeFromTheCodePage) {
  TableFile table = CustomerTable();
  // 0x9B is the cent sign in CP437 and o with a stroke in CP850.
  EXPECT_EQ(TranslateKey("NAME = '\x9B'", table, SqlTarget::Sqlite, Cp437(), true).sql,
            "(substr(substr(COALESCE(name, '') || '          ', 1, 10), 1, 1) = '\xC2\xA2')");
  EXPECT_EQ(TranslateKey("NAME = '\x9B'", table, SqlTarget::Sqlite, *CodePage::Named("CP850"), true).sql,
            "(substr(substr(COALESCE(name, '') || '          ', 1, 10), 1, 1) = '\xC3\xB8')");
  EXPECT_FALSE(CodePage::Named("NO-SUCH-PAGE").has_value());
  EXPECT_EQ(CodePage::Named("utf-8")->ToUtf8("a\xC3\xA9\xFF"), "a\xC3\xA9\xEF\xBF\xBD");
}

TEST(KeyExpression, FieldNamesInOrderOnce) {
  KeyParse p = ParseKeyExpression("UPPER(name)+DTOS(SINCE)+IIF(x->Paid, name, \"A+B\")");
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(KeyFieldNames(p.root), (std::vector<std::string>{"NAME", "SINCE", "PAID"}));
}

// The one rule that gives an index its table.
TEST(IndexTables, SameBaseThenOpenedWithThenTheOneThatCovers) {
  DataModel data;
  AddTable(data, "CUSTOMER.DBF", "CUSTOMER.DBF", Read(DatabaseFile({{"CUSTNO", 'N', 6}, {"NAME", 'C', 20}})));
  AddTable(data, "INVOICE.DBF", "INVOICE.DBF", Read(DatabaseFile({{"CUSTNO", 'N', 6}, {"AMOUNT", 'N', 8, 2}})));
  auto index = [&](const std::string& name, const std::string& key) {
    IndexRecord r;
    r.key = key;
    AddIndex(data, name, name, r);
  };
  index("INVOICE.NTX", "CUSTNO");    // its own base name
  index("CUSTNO.NTX", "CUSTNO");     // two cover it; the programs open it with CUSTOMER
  index("BYAMOUNT.NDX", "AMOUNT");   // only INVOICE covers it
  index("BYCUST.NDX", "CUSTNO");     // two cover it, nothing else says which
  index("INVOICE.NDX", "NAME");      // its base name does not cover it; CUSTOMER does
  index("LOST.NDX", "NOSUCH+NAME");  // nobody covers it
  index("BAD.NDX", "UPPER(");        // cannot be read
  MdxRecord mdx;
  mdx.database = "CUSTOMER";
  mdx.tags.push_back(MdxTagRecord{"CUSTNO", "CUSTNO"});
  AddMultipleIndex(data, "X.MDX", "X.MDX", mdx);
  AddMultipleIndex(data, "INVOICE.MDX", "INVOICE.MDX", MdxRecord{"", 1, {MdxTagRecord{"AMOUNT", "AMOUNT"}}, {}});
  AddMultipleIndex(data, "GONE.MDX", "GONE.MDX", MdxRecord{"GONE", 1, {MdxTagRecord{"A", "A"}}, {}});
  data.openedWith.emplace_back("CUSTNO.NTX", "CUSTOMER.DBF");
  AssignIndexTables(data);

  const int expected[] = {1, 0, 1, -1, 0, -1, -1, 0, 1, -1};
  ASSERT_EQ(data.indexes.size(), std::size(expected));
  for (size_t i = 0; i < data.indexes.size(); ++i)
    EXPECT_EQ(data.indexes[i].table, expected[i]) << data.indexes[i].name;
  EXPECT_EQ(data.indexes[3].why, "several databases of the set have every field of its key: CUSTOMER.DBF, INVOICE.DBF");
  EXPECT_EQ(data.indexes[5].why, "no database of the set has every field of its key (NOSUCH, NAME)");
  EXPECT_EQ(data.indexes[6].why.rfind("its key expression cannot be read", 0), 0u);
  EXPECT_EQ(data.indexes[9].why, "its database GONE is not in the set");
}

struct SafeCase {
  SqlPlace place;
  std::string text;
  std::string safe;
};
const SafeCase kSafe[] = {
    {SqlPlace::Comment, "x\nDROP TABLE cust;--.ntx", "x?DROP TABLE cust;--.ntx"},
    {SqlPlace::Comment, "z\n\\! :> PWNED\n.ntx", "z?\\! :> PWNED?.ntx"},
    {SqlPlace::Comment, "a\rb\x7F\xC2\x85\xC3\xA9", "a?b??\xC3\xA9"},  // CR, DEL, C1 NEL; the e acute stays
    {SqlPlace::Comment, "\xE9t\xC3", "\xEF\xBF\xBDt\xEF\xBF\xBD"},     // not UTF-8
    {SqlPlace::Identifier, "x\nDROP TABLE cust;--.ntx", "\"x_DROP TABLE cust;--.ntx\""},
    {SqlPlace::Identifier, "z\n\\! :> PWNED\n.ntx", "\"z_\\! :> PWNED_.ntx\""},
    {SqlPlace::Identifier, "a\"b", "\"a\"\"b\""},
    {SqlPlace::Identifier, "tablesample", "\"tablesample\""},
    {SqlPlace::Identifier, "pragma", "\"pragma\""},
    {SqlPlace::Identifier, "cust_no2", "cust_no2"},
    {SqlPlace::Identifier, "Cust", "\"Cust\""},
    {SqlPlace::Identifier, "2nd", "\"2nd\""},
    {SqlPlace::Literal, "it's", "'it''s'"},
    {SqlPlace::Literal, "a\\'); DROP TABLE cust; --", "'a\\''); DROP TABLE cust; --'"},
    {SqlPlace::Literal, std::string("a\nb\0c", 5),
     "'a\nb\xEF\xBF\xBD"
     "c'"},
    {SqlPlace::SqliteLiteral, "it's", "'it''s'"},
    {SqlPlace::SqliteLiteral, "a\r\nb", "('a' || char(13) || char(10) || 'b')"},
    {SqlPlace::SqliteLiteral, "\t", "char(9)"},
    {SqlPlace::SqliteLiteral, "", "''"},
    {SqlPlace::CopyField, "a\\b\tc\nd\re", "a\\\\b\\tc\\nd\\re"},
    {SqlPlace::CopyField, "\\.", "\\\\."},
    {SqlPlace::CopyField, "\\N", "\\\\N"},
};

TEST(SqlSafe, EachPlaceKeepsTextData) {
  for (const SafeCase& c : kSafe) {
    EXPECT_EQ(SqlSafe(c.place, c.text), c.safe) << c.text;
  }
  // A name is cut to 63 bytes, never inside a character.
  EXPECT_EQ(SqlSafe(SqlPlace::Identifier, std::string(70, 'a')), std::string(63, 'a'));
  EXPECT_EQ(SqlSafe(SqlPlace::Identifier, std::string(62, 'a') + "\xC3\xA9"), std::string(62, 'a'));
  EXPECT_EQ(SqlSafe(SqlPlace::Identifier, std::string(61, 'a') + "\xC3\xA9"),
            "\"" + std::string(61, 'a') + "\xC3\xA9\"");
}

TEST(SqlSafe, EveryByteInEveryPlace) {
  const std::string kBad = "\xEF\xBF\xBD";
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    bool control = b < 0x20 || b == 0x7F;
    bool high = b >= 0x80;
    std::string plain = high ? kBad : one;
    EXPECT_EQ(SqlSafe(SqlPlace::Comment, "a" + one), "a" + (control ? std::string("?") : plain)) << b;
    std::string name = "z" + (control ? std::string("_") : plain);
    bool bare = (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_' || control;
    std::string quotedName = "\"" + (b == '"' ? std::string("z\"\"") : name) + "\"";
    EXPECT_EQ(SqlSafe(SqlPlace::Identifier, "z" + one), bare ? name : quotedName) << b;
    std::string literal = b == 0 ? kBad : b == '\'' ? "''" : plain;
    EXPECT_EQ(SqlSafe(SqlPlace::Literal, one), "'" + literal + "'") << b;
    std::string sqlite = control && b != 0 ? "char(" + std::to_string(b) + ")" : "'" + literal + "'";
    EXPECT_EQ(SqlSafe(SqlPlace::SqliteLiteral, one), sqlite) << b;
  }
  // The COPY field: the escapes of the text format, every other byte as in
  // a literal.
  const std::pair<int, const char*> kEscapes[] = {{'\\', "\\\\"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"},
                                                  {'\b', "\\b"},  {'\f', "\\f"}, {'\v', "\\v"}, {0, "\xEF\xBF\xBD"}};
  for (int b = 0; b < 256; ++b) {
    std::string expected = b >= 0x80 ? kBad : std::string(1, static_cast<char>(b));
    for (auto [byte, escape] : kEscapes) {
      if (byte == b) expected = escape;
    }
    EXPECT_EQ(SqlSafe(SqlPlace::CopyField, std::string(1, static_cast<char>(b))), expected) << b;
  }
}

TEST(SqlSchema, NamesAreQuotedOrRenamedAndSaidSo) {
  DataModel data;
  AddTable(data, "a/ORDER.DBF", "ORDER.DBF",
           Read(DatabaseFile({{"GROUP", 'C', 5},
                              {"NAME", 'C', 10},
                              {"name", 'C', 4},
                              {"", 'C', 2},
                              {"_NullFlags", '0', 1},
                              {"X", 'Z', 3}})));
  AddTable(data, "a/CUST.DBF", "CUST.DBF", Read(DatabaseFile({{"ID", 'N', 4}})));
  AddTable(data, "b/cust.dbf", "CUST.DBF", Read(DatabaseFile({{"ID", 'N', 4}})));
  IndexRecord key;
  key.key = "ID\nDROP TABLE cust";
  AddIndex(data, "a/CUST.NDX", "CUST.NDX", key);
  AssignIndexTables(data);
  std::string sql = SqlSchema(data, SqlTarget::PostgreSql, Cp437(), "9.9");

  EXPECT_NE(sql.find("-- Schema only: no rows are copied.\n"), std::string::npos);
  EXPECT_NE(sql.find("CREATE TABLE \"order\" (\n"
                     "  \"group\" varchar(5),\n"
                     "  name varchar(10),\n"
                     "  name_2 varchar(4),\n"
                     "  field_4 varchar(2),\n"
                     "  x text  -- unknown type byte; taken as text\n"
                     ");\n"),
            std::string::npos)
      << sql;
  EXPECT_NE(sql.find("-- the name of field 3 is taken: it is called name_2\n"), std::string::npos);
  EXPECT_NE(sql.find("-- field 4 has no name: it is called field_4\n"), std::string::npos);
  EXPECT_NE(sql.find("-- field _NullFlags holds Visual FoxPro's null flags: no column\n"), std::string::npos);
  EXPECT_NE(sql.find("-- problem: ORDER.DBF: field 6 has an unknown type byte 0x5A\n"), std::string::npos);
  EXPECT_NE(sql.find("-- the name cust is taken: this table is called cust_2\nCREATE TABLE cust_2"), std::string::npos);
  // A line end in a key never ends its comment: the rest stays commented.
  EXPECT_NE(sql.find("-- CUST.NDX: ID?DROP TABLE cust\n"), std::string::npos);
  EXPECT_EQ(sql.find("\nDROP"), std::string::npos);
  EXPECT_EQ(sql.find("vexo_dtos"), std::string::npos);  // no helper when no key needs it
  EXPECT_EQ(sql.substr(sql.size() - 8), "COMMIT;\n");
}

TEST(DataRecords, TruncatedAndForgedFilesGiveProblems) {
  std::string table = DatabaseFile({{"A", 'C', 3}, {"B", 'N', 4}});
  DatabaseRecord whole = Read(table);
  EXPECT_TRUE(whole.problems.empty());
  ASSERT_EQ(whole.fields.size(), 2u);
  EXPECT_EQ(whole.fields[1].offset, 4u);
  EXPECT_EQ(whole.fields[1].width, 4u);

  DatabaseRecord cut = Read(table.substr(0, 32 + 40));
  EXPECT_EQ(cut.fields.size(), 1u);
  EXPECT_EQ(cut.problems, (std::vector<std::string>{"the file ends inside the field descriptors",
                                                    "the record length 8 is not 1 + the fields' widths (4)"}));
  EXPECT_EQ(Read(table.substr(0, 7)).problems.front(), "the file ends inside its header");

  auto index = [](const std::string& bytes, IndexKind kind) {
    auto in = InputFile::FromBytes(bytes);
    return ReadIndexRecord(*in, kind);
  };
  IndexRecord ntx = index(NtxFile("CODE", "ACTIVE", true, true), IndexKind::Clipper);
  EXPECT_EQ(ntx.key, "CODE");
  EXPECT_EQ(ntx.forCondition, "ACTIVE");
  EXPECT_TRUE(ntx.unique && ntx.descending && ntx.problems.empty());
  IndexRecord idx = index(IdxFile("NAME", "X > 1", false, true), IndexKind::FoxBase);
  EXPECT_EQ(idx.forCondition, "X > 1");
  EXPECT_TRUE(!idx.unique && idx.descending);
  IndexRecord ndx = index(NdxFile("NAME", true).substr(0, 100), IndexKind::Dbase);
  EXPECT_TRUE(ndx.unique);
  EXPECT_EQ(ndx.problems, (std::vector<std::string>{"the file ends inside its header"}));

  auto mdxIn =
      InputFile::FromBytes(MdxFile("INVOICE", {{"A", "AMOUNT", 'N', true, false}, {"B", "X", 'C', false, true}}));
  MdxRecord mdx = ReadMdxRecord(*mdxIn);
  ASSERT_EQ(mdx.tags.size(), 2u);
  EXPECT_TRUE(mdx.tags[0].unique && !mdx.tags[0].descending);
  EXPECT_TRUE(!mdx.tags[1].unique && mdx.tags[1].descending);
  auto forged = InputFile::FromBytes(MdxFile("INVOICE", {{"A", "AMOUNT"}}).substr(0, 560));
  EXPECT_EQ(ReadMdxRecord(*forged).problems, (std::vector<std::string>{"the file ends inside its tag table"}));
}

RunResult SqlRunIn(const TempDir& dir, const std::vector<std::string>& args) {
  return RunInDir(dir.path(), args, ShippedConfigDir());
}

TEST(SqlRun, DocumentRulesAndBadValues) {
  TempDir dir;
  dir.Write("T.DBF", DatabaseFile({{"A", 'C', 3}}));
  dir.Write("OLD.SQL", "x");
  EXPECT_EQ(SqlRunIn(dir, {"*.DBF", "--sql", "P"}).status, 2);
  RunResult full = SqlRunIn(dir, {"*.DBF", "--sql", "F=OLD.SQL"});
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(dir.Read("OLD.SQL"), "x");
  RunResult bad = SqlRunIn(dir, {"*.DBF", "--sql=oracle"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.errors.find("bad value 'oracle' for option '--sql'"), std::string::npos);
  EXPECT_EQ(SqlRunIn(dir, {"*.DBF", "--sql", "--encoding=NO-SUCH"}).status, 2);
  RunResult none = SqlRunIn(dir, {"*.SQL", "--sql"});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.errors.find("the file set holds no database or index file"), std::string::npos);
  RunResult ok = SqlRunIn(dir, {"*.DBF", "--sql=sqlite"});
  EXPECT_EQ(ok.status, 0) << ok.errors;
  EXPECT_NE(ok.report.find("CREATE TABLE t (\n  a varchar(3)\n);\n"), std::string::npos) << ok.report;
}

TEST(SqlRun, TheProgramsNameTheirDatabasesAndIndexes) {
  // Only programs in the set: the databases they USE, the indexes they open
  // and the production MDX beside a database are found on disk, letter case
  // ignored.  BYCODE's key is on both tables: the program says which.
  TempDir dir;
  dir.Write("MAIN.PRG", "USE cust INDEX byname\nUSE Orders\nINDEX ON CODE TO BYCODE\n");
  dir.Write("cust.dbf", DatabaseFile({{"NAME", 'C', 10}, {"CODE", 'N', 4}}));
  dir.Write("ORDERS.DBF", DatabaseFile({{"CODE", 'N', 4}}));
  dir.Write("orders.mdx", MdxFile("ORDERS", {{"BYCODE", "CODE", 'N'}}));
  dir.Write("BYNAME.NDX", NdxFile("NAME"));
  dir.Write("BYCODE.NDX", NdxFile("CODE"));
  dir.Write("UNUSED.DBF", DatabaseFile({{"X", 'C', 1}}));
  RunResult r = SqlRunIn(dir, {"*.PRG", "--sql=sqlite"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.report.find("CREATE TABLE cust ("), std::string::npos) << r.report;
  EXPECT_NE(r.report.find("CREATE INDEX cust_byname ON cust (name);"), std::string::npos);
  EXPECT_NE(r.report.find("CREATE INDEX orders_bycode ON orders (code);"), std::string::npos);
  EXPECT_NE(r.report.find("CREATE INDEX orders_bycode_2 ON orders (code);"), std::string::npos);
  EXPECT_NE(r.report.find("--   the name orders_bycode is taken: it is called orders_bycode_2\n"), std::string::npos);
  EXPECT_EQ(r.report.find("unused"), std::string::npos);
}

TEST(SqlRun, RowOptionsNeedTheirModeAndTakeTheirValues) {
  TempDir dir;
  std::vector<std::string> records(130, " ***");
  records.push_back("  12");
  dir.Write("T.DBF", TableWithRows({{"N", 'N', 3}}, records));
  for (const std::vector<std::string>& args : {std::vector<std::string>{"*.DBF", "--rows"},
                                               {"*.DBF", "--json", "--rows"},
                                               {"*.DBF", "--sql", "--keep-blanks"},
                                               {"*.DBF", "--sql", "--deleted=keep"},
                                               {"*.DBF", "--sql", "--rows", "--deleted=maybe"}}) {
    RunResult r = SqlRunIn(dir, args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_EQ(r.report, "") << args.back();
    EXPECT_NE(r.errors.find("vexo: "), std::string::npos) << args.back();
  }
  RunResult r = SqlRunIn(dir, {"*.DBF", "--sql=SQLITE", "--rows", "--deleted=Skip"});
  ASSERT_EQ(r.status, 0) << r.errors;
  // The first 100 problems of the field, then their count.
  EXPECT_NE(r.report.find("-- problem: record 100, field N: \"***\" is no number\n-- problem: field N: 130 problems "
                          "in all\n"),
            std::string::npos)
      << r.report;
  EXPECT_EQ(r.report.find("record 101,"), std::string::npos);
  EXPECT_NE(r.report.find("-- T.DBF: 131 rows\n"), std::string::npos);
  // A table whose one field is the null flags has no column: no rows either.
  dir.Write("F.DBF", TableWithRows({{"_NullFlags", '0', 1}}, {" \x01"}, 0x30));
  RunResult flags = SqlRunIn(dir, {"F.DBF", "--sql", "--rows"});
  EXPECT_EQ(flags.status, 0);
  EXPECT_EQ(flags.report.find("COPY"), std::string::npos);
  EXPECT_NE(flags.report.find("-- no table: no field of it could be read\n"), std::string::npos);
  // Without --rows, nothing of them.
  RunResult schema = SqlRunIn(dir, {"*.DBF", "--sql=sqlite"});
  EXPECT_EQ(schema.report.find("INSERT"), std::string::npos);
  EXPECT_NE(schema.report.find("-- Schema only: no rows are copied.\n"), std::string::npos);
}

}  // namespace
}  // namespace vexo
