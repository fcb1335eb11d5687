// Where names are used across the application: --uses and --symbols on a
// small application whose answers were worked out by hand.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "data_fixtures.h"
#include "platform/files.h"
#include "test_support.h"

namespace vexo {
namespace {

/// A PUBLIC declared in MAIN and passed to SHOW, where a PRIVATE of the
/// same name shadows it; a field used with and without its alias; a
/// variable named like the field (M->); a macro; the name in a comment and
/// a string; LOCAL and STATIC in a Clipper function.
void WriteApplication(const TempDir& dir) {
  dir.Write("MAIN.PRG",
            "* Main program\r\n"
            "PUBLIC gUser\r\n"
            "gUser = \"ann\"\r\n"
            "USE CUSTOMER ALIAS CU\r\n"
            "DO SHOW WITH gUser\r\n"
            "? CUSTNO\r\n"
            "? CU->CUSTNO\r\n"
            "M->CUSTNO = 5\r\n"
            "? M->CUSTNO\r\n"
            "cField = \"CITY\"\r\n"
            "? &cField\r\n"
            "* gUser in a comment\r\n"
            "? \"gUser in a string\"\r\n"
            "RETURN\r\n");
  dir.Write("SHOW.PRG",
            "PARAMETERS cWho\r\n"
            "PRIVATE gUser\r\n"
            "gUser = cWho\r\n"
            "? gUser\r\n"
            "RETURN\r\n");
  dir.Write("LIB.PRG",
            "FUNCTION Total(nA, nB)\r\n"
            "LOCAL nSum := nA + nB\r\n"
            "STATIC nCalls := 0\r\n"
            "nCalls++\r\n"
            "RETURN nSum\r\n");
  dir.Write("CUSTOMER.DBF", DatabaseFile({{"CUSTNO", 'N', 6}, {"CITY", 'C', 20}}));
}

std::string Report(const TempDir& dir, const std::vector<std::string>& args, int expectedStatus = 0) {
  RunResult r = RunInDir(dir.path(), args, ShippedConfigDir());
  EXPECT_EQ(r.status, expectedStatus) << r.errors;
  return r.report;
}

TEST(Symbols, TheWholeTable) {
  TempDir dir;
  WriteApplication(dir);
  EXPECT_EQ(Report(dir, {"*.PRG", "--symbols", "--dialect=CLIPPER"}),
            "CFIELD  variable\n"
            "    assigned: MAIN.PRG 10\n"
            "    read:     MAIN.PRG 11\n"
            "CUSTNO  variable\n"
            "    assigned: MAIN.PRG 8\n"
            "    read:     MAIN.PRG 9\n"
            "CUSTNO  field of CUSTOMER.DBF (Numeric 6)\n"
            "    read:     MAIN.PRG 6, 7\n"
            "CWHO  parameter\n"
            "    declared: SHOW.PRG 1\n"
            "    read:     SHOW.PRG 3\n"
            "GUSER  public, private variable\n"
            "    declared: MAIN.PRG 2; SHOW.PRG 2\n"
            "    assigned: MAIN.PRG 3; SHOW.PRG 3\n"
            "    read:     SHOW.PRG 4\n"
            "    passed:   MAIN.PRG 5\n"
            "NA  parameter\n"
            "    declared: LIB.PRG 1\n"
            "    read:     LIB.PRG 2\n"
            "NB  parameter\n"
            "    declared: LIB.PRG 1\n"
            "    read:     LIB.PRG 2\n"
            "NCALLS  static variable\n"
            "    declared: LIB.PRG 3\n"
            "    assigned: LIB.PRG 3, 4\n"
            "    read:     LIB.PRG 4\n"
            "NSUM  local variable\n"
            "    declared: LIB.PRG 2\n"
            "    assigned: LIB.PRG 2\n"
            "    read:     LIB.PRG 5\n");
}

TEST(Symbols, UsesOfOneName) {
  TempDir dir;
  WriteApplication(dir);
  const std::string pad(10, ' ');
  EXPECT_EQ(Report(dir, {"*.PRG", "--uses=guser"}),
            "GUSER\n"
            "MAIN.PRG\n"
            "      2  declared  GUSER (public)" +
                pad +
                " variable\n"
                "      3  assigned  GUSER                    variable\n"
                "      5  passed    GUSER                    variable\n"
                "SHOW.PRG\n"
                "      2  declared  GUSER (private)" +
                std::string(9, ' ') +
                " variable\n"
                "      3  assigned  GUSER                    variable\n"
                "      4  read      GUSER                    variable\n");
  // The field first, then every use; with M-> only the variable, with the
  // alias only the field.
  EXPECT_EQ(Report(dir, {"*.PRG", "--uses", "CUSTNO"}),
            "CUSTNO\n"
            "  field of CUSTOMER.DBF: Numeric 6\n"
            "MAIN.PRG\n"
            "      6  read      CUSTNO                   field of CUSTOMER.DBF\n"
            "      7  read      CU->CUSTNO               field of CUSTOMER.DBF\n"
            "      8  assigned  M->CUSTNO                variable\n"
            "      9  read      M->CUSTNO                variable\n");
  EXPECT_EQ(Report(dir, {"*.PRG", "--uses=M->CUSTNO"}),
            "M->CUSTNO\n"
            "MAIN.PRG\n"
            "      8  assigned  M->CUSTNO                variable\n"
            "      9  read      M->CUSTNO                variable\n");
  EXPECT_EQ(Report(dir, {"*.PRG", "--uses=CU->CUSTNO"}),
            "CU->CUSTNO\n"
            "  field of CUSTOMER.DBF: Numeric 6\n"
            "MAIN.PRG\n"
            "      6  read      CUSTNO                   field of CUSTOMER.DBF\n"
            "      7  read      CU->CUSTNO               field of CUSTOMER.DBF\n");
  EXPECT_EQ(Report(dir, {"*.PRG", "--uses=cField"}),
            "CFIELD\n"
            "MAIN.PRG\n"
            "     10  assigned  CFIELD                   variable\n"
            "     11  read      &CFIELD                  variable\n");
  // A name only in comments and strings, or nowhere: no use, status 0.
  EXPECT_EQ(Report(dir, {"*.PRG", "--uses=NOBODY"}), "No uses of NOBODY\n");
}

TEST(Symbols, InTheJsonDocument) {
  TempDir dir;
  WriteApplication(dir);
  nlohmann::json d = nlohmann::json::parse(Report(dir, {"*.*", "--json"}));
  nlohmann::json user;
  for (const auto& s : d["symbols"]) {
    if (s["name"] == "GUSER") user = s;
  }
  EXPECT_EQ(user["what"], "variable");
  EXPECT_EQ(user["declarations"], nlohmann::json::parse(R"(["public", "private"])"));
  EXPECT_EQ(user["uses"].size(), 6u);
  EXPECT_EQ(user["uses"][2], nlohmann::json::parse(R"({"file": "MAIN.PRG", "line": 5, "kind": "passed",
                                                    "place": [5, 14, 19]})"));
  nlohmann::json field = d["symbols"][2];
  EXPECT_EQ(field["name"], "CUSTNO");
  EXPECT_EQ(field["tables"], nlohmann::json::parse(R"(["CUSTOMER.DBF"])"));
  EXPECT_EQ(field["uses"][1]["alias"], "CU");
}

// The names --symbols finds in a program are words the X run lists for it,
// but on the lines X passes over (DO ... WITH, PROCEDURE, FUNCTION), whose
// arguments and parameters the model reads.  X lists more: the names of
// files, aliases and settings (USE CUSTOMER INDEX CUSTNO, SELECT CUST, SET
// COLOR TO G), which are no variables.
TEST(Symbols, AgreeWithTheCrossReferenceOnEachProgram) {
  std::string examples = std::string(VEXO_SOURCE_DIR) + "/examples";
  nlohmann::json d = nlohmann::json::parse(RunInDir(examples, {"*.PRG", "--json"}, ShippedConfigDir()).report);
  int compared = 0;
  for (const auto& program : d["files"]) {
    std::string name = program["name"];
    RunResult x = RunInDir(examples, {name, "X"}, ShippedConfigDir());
    ASSERT_EQ(x.status, 0);
    std::set<std::string> words;
    size_t table = x.report.find("XREF Table\n");
    ASSERT_NE(table, std::string::npos) << name;
    std::istringstream lines(x.report.substr(table + 11));
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line[0] == ' ') continue;
      words.insert(UpperAscii(line.substr(0, line.find(' '))));
    }
    std::vector<std::string> text;
    std::istringstream source(ReadFile(examples + "/" + name));
    for (std::string line; std::getline(source, line);) text.push_back(LowerAscii(line));
    auto passedOver = [&](size_t number) {
      std::string line = number - 1 < text.size() ? text[number - 1] : "";
      line.erase(0, line.find_first_not_of(" \t"));
      return line.rfind("do ", 0) == 0 || line.rfind("proc", 0) == 0 || line.rfind("func", 0) == 0;
    };
    for (const auto& symbol : d["symbols"]) {
      for (const auto& use : symbol["uses"]) {
        if (use["file"] != name || passedOver(use["line"].get<size_t>())) continue;
        EXPECT_EQ(words.count(symbol["name"].get<std::string>()), 1u)
            << symbol["name"] << " of " << name << ":" << use["line"] << " is not in the X table";
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 100);
}

TEST(Symbols, FlagsAndTheFieldOrVariableRule) {
  TempDir dir;
  // CITY is a field of CUSTOMER.DBF, which OTHER.PRG never opens: it may
  // be either.  TEMP is assigned and never read; LOST read, never assigned.
  dir.Write("OTHER.PRG", "? CITY\r\nTEMP = 1\r\n? LOST\r\n");
  dir.Write("CUSTOMER.DBF", DatabaseFile({{"CUSTNO", 'N', 6}, {"CITY", 'C', 20}}));
  EXPECT_EQ(Report(dir, {"*.*", "--symbols"}),
            "CITY  field or variable (CUSTOMER.DBF)\n"
            "    read:     OTHER.PRG 1\n"
            "LOST  variable\n"
            "    read:     OTHER.PRG 3\n"
            "    ! read, never assigned\n"
            "TEMP  variable\n"
            "    assigned: OTHER.PRG 2\n"
            "    ! assigned, never read\n");
  // Paged with P, under its title.
  RunResult paged = RunInDir(dir.path(), {"*.*", "--symbols", "P"}, ShippedConfigDir());
  EXPECT_EQ(paged.status, 0);
  EXPECT_NE(paged.printer.find("SYMBOLS"), std::string::npos);
  EXPECT_NE(paged.printer.find("    ! read, never assigned\n"), std::string::npos);
}

}  // namespace
}  // namespace vexo
