/*
 * Checks the JSON output at three levels: the facts in a run's document, its fit with the schema
 * in the repository, and the text that JsonWriter lays out. The document tests write small fixture
 * files into a TempDir, run the program on them with --json through RunInDir and parse the report.
 * The schema test passes the raw report to a Python validator in a child process. The writer tests
 * skip the program: Written runs a callback on a JsonWriter and joins the pieces its sink
 * receives.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "data_fixtures.h"
#include "platform/files.h"
#include "test_support.h"
#include "views/json_writer.h"

namespace vexo {
namespace {

using Json = nlohmann::json;

/// 1989-03-07 09:05:00 UTC.
constexpr time_t kFixedTime = 605264700;

// Sets both access and modification time, so that expected dates do not depend on when the test
// runs. A failed ASSERT leaves only this helper; the calling test goes on.
void FixTimes(const TempDir& dir, const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    struct timespec times[2] = {{kFixedTime, 0}, {kFixedTime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / n).c_str(), times, 0), 0);
  }
}

/// One record of a memory file: the name, the type letter, the scope byte
/// (0 public), the length word at 16 and the decimals at 17; then `value`.
std::string MemRecord(const std::string& name, char type, bool isPublic, unsigned length, unsigned decimals,
                      const std::string& value) {
  std::string head(32, '\0');
  // The name may take up to 11 bytes, since the type letter goes to byte 11 and would overwrite a
  // longer one.
  head.replace(0, name.size(), name);
  head[11] = type;
  head[16] = static_cast<char>(length & 0xFF);
  // Byte 17 has two uses. For type C it is the high byte of the length, so 300 is stored as 2C 01;
  // for other types it holds the decimals.
  head[17] = static_cast<char>(type == 'C' ? length >> 8 : decimals);
  head[18] = isPublic ? 0 : 1;
  // The value is appended as it stands, so the caller must pass exactly the bytes the type calls
  // for, such as the 8 of a Double.
  return head + value;
}

std::string Double(double d) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &d, 8);  // the machines this runs on are little-endian, as the files are
  return bytes;
}

/// A small application with one file of most kinds.
void WriteApplication(const TempDir& dir) {
  dir.Write("MAIN.PRG",
            "* Main menu\r\n* of the shop\r\nDO PAUSE\r\nUSE CUST INDEX BYNAME\r\nPROCEDURE PAUSE\r\nRETURN\r\n");
  dir.Write("CUST.DBF", DatabaseFile({{"NAME", 'C', 10}, {"QTY", 'N', 5, 1}}, 2));
  dir.Write("BYNAME.NDX", NdxFile("UPPER(NAME)", true));
  // The explicit lengths keep the NUL bytes, which a plain literal would lose. The array record of
  // LIST, with dimension 2, must come directly before its two elements.
  dir.Write("X.MEM", MemRecord("GREETING", 'C', true, 3, 0, std::string("Hi\0", 3)) +
                         MemRecord("LIST", 'A', false, 0, 0, std::string("\x02\x00\x00\x00", 4)) +
                         MemRecord("LIST", 'N', false, 0, 1, Double(1.5)) +
                         MemRecord("LIST", 'N', false, 0, 0, Double(2)) + "\x1A");
  // No section describes this file or OLD.BAK; they differ in the group they are listed under.
  dir.Write("NOTES.ZZZ", "notes");
  dir.Write("OLD.BAK", "old");
  // A file added above needs its name here as well to get the fixed date.
  FixTimes(dir, {"MAIN.PRG", "CUST.DBF", "BYNAME.NDX", "X.MEM", "NOTES.ZZZ", "OLD.BAK"});
}

// The status is checked before parsing so that the program's error text is shown: parse throws
// when the report is not JSON.
Json Document(const TempDir& dir, const std::vector<std::string>& args) {
  RunResult r = RunInDir(dir.path(), args, ShippedConfigDir());
  EXPECT_EQ(r.status, 0) << r.errors;
  return Json::parse(r.report);
}

TEST(JsonDocument, HoldsTheFactsOfEveryFile) {
  TempDir dir;
  WriteApplication(dir);
  Json d = Document(dir, {"*.*", "--json"});

  EXPECT_EQ(d["vexo"]["schema"], 1);
  EXPECT_EQ(d["run"]["encoding"], "CP437");
  EXPECT_EQ(d["run"]["directory"], "./");
  // The set's order: by extension, then name.
  std::vector<std::string> names, kinds;
  // The checks below pick files by position, so they depend on this order: 0 is OLD.BAK, 1 is
  // CUST.DBF and 5 is NOTES.ZZZ.
  for (const Json& f : d["files"]) {
    names.push_back(f["path"]);
    kinds.push_back(f["kind"]);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"OLD.BAK", "CUST.DBF", "X.MEM", "BYNAME.NDX", "MAIN.PRG", "NOTES.ZZZ"}));
  EXPECT_EQ(kinds, (std::vector<std::string>{"undocumented", "database", "memory", "dbase3_index", "program",
                                             "undocumented"}));
  EXPECT_EQ(d["files"][0]["group"], "Backup and work files");
  EXPECT_EQ(d["files"][5]["group"], "Other files");
  EXPECT_EQ(d["files"][1]["modified"], "1989-03-07T09:05:00Z");
  // 32 bytes of header, two descriptors of 32 and an end byte make 97. That is also the header
  // length, so the file holds no record data although its header counts 2 records, and the
  // problems list still stays empty.
  EXPECT_EQ(d["files"][1]["size"], 97);

  const Json& table = d["databases"][0];
  EXPECT_EQ(table["lastUpdate"], "1989-03-07");
  EXPECT_EQ(table["records"], 2);
  EXPECT_EQ(table["headerLength"], 97);
  // One byte for the deletion mark, then the widths 10 and 5. QTY therefore starts at offset 1 +
  // 10 = 11.
  EXPECT_EQ(table["recordLength"], 16);
  EXPECT_EQ(table["memo"], false);
  EXPECT_EQ(table["fields"][1], Json::parse(R"({"name": "QTY", "type": "N", "typeName": "Numeric", "width": 5,
                                                "decimals": 1, "offset": 11})"));

  EXPECT_EQ(d["indexes"][0]["key"], "UPPER(NAME)");
  EXPECT_EQ(d["indexes"][0]["unique"], true);
  EXPECT_EQ(d["indexes"][0]["table"], "CUST.DBF");

  // The length 3 counts the NUL after "Hi", but the value stops before it. The two N records
  // become elements of LIST, not variables of their own.
  EXPECT_EQ(d["memoryFiles"][0]["variables"], Json::parse(R"([
    {"name": "GREETING", "type": "C", "scope": "public", "value": "Hi", "length": 3},
    {"name": "LIST", "type": "A", "scope": "private", "dimensions": [2], "elements": [
      {"subscripts": [1], "type": "N", "value": 1.5},
      {"subscripts": [2], "type": "N", "value": 2.0}]}])"));

  const Json& program = d["programs"][0];
  EXPECT_EQ(program["heading"], Json::parse(R"(["* Main menu", "* of the shop"])"));
  EXPECT_EQ(program["definitions"], Json::parse(R"([{"name": "MAIN", "kind": "program", "line": 0},
                                                   {"name": "PAUSE", "kind": "procedure", "line": 5}])"));
  // The place is the line and the span of the word: in "DO PAUSE" the target starts at column 4,
  // counted from 1, and 9 is the column just after it.
  EXPECT_EQ(program["references"][0], Json::parse(R"({"kind": "do", "line": 3, "target": "PAUSE", "in": "MAIN",
                                                     "place": [3, 4, 9],
                                                     "resolves": {"name": "PAUSE", "file": "MAIN.PRG", "line": 5}})"));
  EXPECT_EQ(program["references"][1]["kind"], "use");
  EXPECT_EQ(program["references"][1]["target"], "CUST");
  EXPECT_EQ(d["problems"], Json::array());
}

TEST(JsonDocument, DamagedFilesAreProblemsAndTextsAreUtf8) {
  TempDir dir;
  // 70 bytes hold the 32-byte header, the whole first descriptor and 6 bytes of the second. The
  // header still gives the record length 8 = 1 + 3 + 4, while the one field left accounts for 1 +
  // 3 = 4, hence the two problems.
  dir.Write("CUT.DBF", DatabaseFile({{"A\x82", 'C', 3}, {"B", 'N', 4}}).substr(0, 70));
  Json d = Document(dir, {"*.*", "--json"});
  EXPECT_EQ(d["databases"][0]["fields"][0]["name"], "A\xC3\xA9");  // 0x82 is e acute in CP437
  // The delimiter J is needed because the text contains (4)" and a plain raw string would end
  // there.
  EXPECT_EQ(d["problems"], Json::parse(R"J([
    {"file": "CUT.DBF", "problem": "the file ends inside the field descriptors"},
    {"file": "CUT.DBF", "problem": "the record length 8 is not 1 + the fields' widths (4)"}])J"));
  Json d850 = Document(dir, {"*.*", "--json", "--encoding=CP850"});
  EXPECT_EQ(d850["databases"][0]["fields"][0]["name"], "A\xC3\xA9");  // and in CP850 too
  EXPECT_EQ(d850["run"]["encoding"], "CP850");
}

TEST(JsonDocument, DocumentRulesAndDeterminism) {
  TempDir dir;
  WriteApplication(dir);
  RunResult first = RunInDir(dir.path(), {"*.*", "--json"}, ShippedConfigDir());
  // The arguments are swapped on purpose: their order must not change a byte of the report.
  RunResult second = RunInDir(dir.path(), {"--json", "*.*"}, ShippedConfigDir());
  EXPECT_EQ(first.report, second.report);
  // The document's members in their order, every section there.
  std::vector<std::string> members;
  // The plain json type sorts its keys and would hide the order in the text; ordered_json keeps
  // it.
  const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(first.report);
  for (const auto& item : ordered.items()) members.push_back(item.key());
  EXPECT_EQ(members, (std::vector<std::string>{"vexo", "run", "files", "programs", "executables", "databases",
                                               "indexes", "multipleIndexes", "memoryFiles", "reportForms", "labelForms",
                                               "views", "screens", "symbols", "problems"}));
  // The extra argument P is refused together with --json. A pattern that matches nothing gives the
  // same status, with the message on the screen and the report left empty.
  EXPECT_EQ(RunInDir(dir.path(), {"*.*", "--json", "P"}, ShippedConfigDir()).status, 2);
  RunResult none = RunInDir(dir.path(), {"*.XYZ", "--json"}, ShippedConfigDir());
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.report, "");
  EXPECT_EQ(none.console->At(21, 2, 15), "No files found.");
}

// The status is 0 only if python3 starts and the module can be imported. Output is discarded to
// keep the test log readable.
bool HaveValidator() { return std::system("python3 -c 'import jsonschema' >/dev/null 2>&1") == 0; }

/// Validates a document against the schema in the repository; "" when it
/// is valid, else the validator's message.
std::string Validate(const std::string& document) {
  TempDir work;
  work.Write("doc.json", document);
  std::string schema = std::string(VEXO_SOURCE_DIR) + "/schema/vexo-document.schema.json";
  // The schema itself is checked first, so a malformed one fails here. A Python exception makes
  // the exit status nonzero, and its traceback becomes the message returned.
  Outcome o = RunCommand(work.path(),
                         "python3 -c 'import json,sys,jsonschema; s=json.load(open(sys.argv[1])); "
                         "jsonschema.Draft202012Validator.check_schema(s); "
                         "jsonschema.Draft202012Validator(s).validate(json.load(open(sys.argv[2])))' '" +
                             schema + "' doc.json");
  return o.status == 0 ? std::string() : o.err + o.out;
}

TEST(JsonDocument, ValidAgainstItsSchema) {
  if (!HaveValidator()) {
    const char* ci = std::getenv("CI");
    // A missing validator fails the test where CI is "true", so the check cannot drop out there
    // unnoticed; elsewhere it is skipped. Both macros return from the test.
    if (ci && std::string(ci) == "true") FAIL() << "python3-jsonschema is missing";
    std::fprintf(stderr, "\n*** SKIPPED: python3-jsonschema is missing (tools/setup.sh test installs it)\n");
    GTEST_SKIP();
  }
  std::string examples = std::string(VEXO_SOURCE_DIR) + "/examples";
  RunResult r = RunInDir(examples, {"*.*", "--json"}, ShippedConfigDir());
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(Validate(r.report), "");
  // The example view's field list, as its SET FIELDS TO text holds it.
  EXPECT_EQ(Json::parse(r.report)["views"][0]["fields"],
            Json::parse(R"(["CUSTNO", "LASTNAME", "CITY", "ORDERS->AMOUNT"])"));
  EXPECT_EQ(Json::parse(r.report)["views"][0]["areas"][0]["filter"], "STATE = 'CA'");
  TempDir dir;
  WriteApplication(dir);
  // 40 bytes end 8 bytes into the first descriptor, so not even one field is whole. The files
  // after this one add kinds that WriteApplication lacks, several of them nearly blank, since the
  // document must fit the schema for poor input too.
  dir.Write("CUT.DBF", DatabaseFile({{"A", 'C', 3}}).substr(0, 40));
  dir.Write("F.NTX", NtxFile("CODE", "ACTIVE"));
  dir.Write("F.MDX", MdxFile("CUST", {{"T", "NAME"}}));
  dir.Write("F.FMT", "@ 1,2 SAY 'Name' GET NAME\r\n@ 3,4 TO 10,20 DOUBLE\r\nREAD\r\n");
  dir.Write("F.FRM", std::string(1990, '\0').replace(0, 1, "\x02"));
  dir.Write("F.LBL", std::string(1034, '\0').replace(0, 1, "\x02"));
  dir.Write("F.VUE", std::string(40, '\x01'));
  RunResult fixture = RunInDir(dir.path(), {"*.*", "--json"}, ShippedConfigDir());
  ASSERT_EQ(fixture.status, 0);
  EXPECT_EQ(Validate(fixture.report), "");
  // A check that the validator does refuse a document that breaks the schema.
  Json broken = Json::parse(fixture.report);
  // Without this step, a Validate that accepted everything would pass the checks above.
  broken["files"][0]["kind"] = "spreadsheet";
  EXPECT_NE(Validate(broken.dump()), "");
}

/// What `write` makes of a writer, in one text, and the pieces the sink got.
template <class F>
std::string Written(F&& write, std::vector<size_t>* pieces = nullptr, const char* page = "CP437") {
  std::string out;
  // The code page and the text are declared before the writer, so they outlive it and the sink
  // that refers to them.
  CodePage codePage = *CodePage::Named(page);
  JsonWriter w(codePage, [&](std::string_view piece) {
    out += piece;
    if (pieces) pieces->push_back(piece.size());
  });
  write(w);
  // Finish must run before the text is returned, because the writer buffers its output.
  w.Finish();
  return out;
}

TEST(JsonWriter, LaysOutOneMemberALine) {
  std::string text = Written([](JsonWriter& w) {
    w.Object([&] {
      // A whole double keeps its fraction, 2.0 and not 2, so a reader can tell it from an integer.
      w.Field("a", 1).Field("b", -2.5).Field("c", 2.0).Field("d", false);
      w.Array("empty", [] {});
      w.Object("none", [] {});
      w.Field("absent", std::optional<int>());
      w.Array("list", [&] {
        w.Value(true);
        // This is the largest 64-bit value; a detour through double would round it.
        w.Object([&] { w.Field("n", nullptr).Field("u", uint64_t{18446744073709551615u}); });
        w.Array([&] { w.Value(std::optional<std::string_view>("x")); });
      });
    });
  });
  EXPECT_EQ(text,
            "{\n"
            "  \"a\": 1,\n"
            "  \"b\": -2.5,\n"
            "  \"c\": 2.0,\n"
            "  \"d\": false,\n"
            "  \"empty\": [],\n"
            "  \"none\": {},\n"
            "  \"absent\": null,\n"
            "  \"list\": [\n"
            "    true,\n"
            "    {\n"
            "      \"n\": null,\n"
            "      \"u\": 18446744073709551615\n"
            "    },\n"
            "    [\n"
            "      \"x\"\n"
            "    ]\n"
            "  ]\n"
            "}\n");
}

TEST(JsonWriter, EscapesAndConvertsTexts) {
  struct Case {
    const char* what;
    std::function<void(JsonWriter&)> write;
    std::string expected;
  };
  // Plain text is taken as UTF-8, and UserText is converted from the code page even where its
  // bytes would form valid UTF-8. FileNameOf does both: C3 A9 is kept as it is, while a lone 82,
  // not valid UTF-8, goes through the code page. The slash and 0x7F are not escaped.
  const Case cases[] = {
      {"escapes", [](JsonWriter& w) { w.Value("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f"); },
       "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\""},
      {"UTF-8 kept", [](JsonWriter& w) { w.Value("caf\xC3\xA9 \xE2\x82\xAC"); }, "\"caf\xC3\xA9 \xE2\x82\xAC\""},
      {"no UTF-8 replaced",
       [](JsonWriter& w) {
         // The literal is split because b is a hex digit and would become part of the escape \xFF.
         // The C3 at the end starts a sequence that never finishes, so it is replaced as well.
         w.Value(
             "a\xFF"
             "b\xC3");
       },
       "\"a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\""},
      // 0x82 is e acute in CP437, 0xC3 a box corner (U+251C), 0xA9 a reversed not (U+2310).
      {"users' text", [](JsonWriter& w) { w.Value(UserText{"\x82\"\xC3\xA9"}); },
       "\"\xC3\xA9\\\"\xE2\x94\x9C\xE2\x8C\x90\""},
      {"users' ASCII", [](JsonWriter& w) { w.Value(UserText{"NAME\t1"}); }, "\"NAME\\t1\""},
      {"a UTF-8 file name", [](JsonWriter& w) { w.Value(FileNameOf{"\xC3\xA9.PRG"}); }, "\"\xC3\xA9.PRG\""},
      {"a code page file name", [](JsonWriter& w) { w.Value(FileNameOf{"\x82.PRG"}); }, "\"\xC3\xA9.PRG\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written(c.write), c.expected + "\n") << c.what;
  }
  // With UTF-8 as the code page, users' bytes of no sequence are replaced one by one.
  EXPECT_EQ(Written([](JsonWriter& w) { w.Value(UserText{"\xC3\xA9\xFF\xFE"}); }, nullptr, "UTF-8"),
            "\"\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD\"\n");
}

TEST(JsonWriter, HandsTheDocumentOverInPieces) {
  // A document far larger than the writer's buffer reaches the sink in
  // pieces of bounded size, whole.
  std::vector<size_t> pieces;
  std::string text = Written(
      [](JsonWriter& w) {
        w.Array([&] {
          for (int i = 0; i < 100000; ++i) w.Value("0123456789");
        });
      },
      &pieces);
  // "[", each element a line of 12 characters after its "\n  " (",\n  " but the first), "\n]\n".
  EXPECT_EQ(text.size(), 1 + (3 + 12) + 99999 * (4 + 12) + 3);
  // The text has 1,600,003 bytes, so pieces below 131,072 bytes mean at least 13 of them.
  EXPECT_GT(pieces.size(), 10u);
  EXPECT_LT(*std::max_element(pieces.begin(), pieces.end()), size_t{1} << 17);
  // Together with the exact size, the two ends show that no piece was lost or repeated at the
  // edges: 2 characters for the bracket line, 14 for the indented element and 2 for the comma and
  // line end.
  EXPECT_EQ(text.substr(0, 18), "[\n  \"0123456789\",\n");
  EXPECT_EQ(text.substr(text.size() - 17), "  \"0123456789\"\n]\n");
}

}  // namespace
}  // namespace vexo
