// Where the model's references and name uses stand: the physical line and
// the byte columns of each name, through continued statements, strings and
// comments taken out of the code, tabs, and lines long enough to be read
// in pieces.  Every column is counted by hand from the texts below.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "model/model.h"
#include "platform/files.h"
#include "run/configuration.h"

namespace vexo {
namespace {

/// (target, line, physical line, first column, column after the last).
using Spot = std::tuple<std::string, uint32_t, uint32_t, uint32_t, uint32_t>;

std::vector<Spot> ReferenceSpots(const Model& model) {
  std::vector<Spot> spots;
  for (const Reference& r : model.references) spots.emplace_back(r.target, r.line, r.nameLine, r.column, r.endColumn);
  return spots;
}

std::vector<Spot> UseSpots(const Model& model) {
  std::vector<Spot> spots;
  for (size_t i = 0; i < model.names.size(); ++i) {
    const NameUse& u = model.names[i];
    spots.emplace_back(u.name.text(), u.line, u.NameLine(), u.column, u.EndColumn());
  }
  return spots;
}

Model Read(const Configuration& cfg, const std::string& text) {
  Model model;
  model.withNames = true;
  auto in = InputFile::FromBytes(text, InputFile::Mode::Text);
  AddProgramText(model, cfg, ModelFile{"A.PRG", "A.PRG"}, *in);
  return model;
}

TEST(ModelPlaces, ReferencesWhereTheirNamesStand) {
  Configuration cfg;
  cfg.CompilerDialect = true;
  cfg.SlashComments = true;
  const std::string text =
      "x = Foo( \"a(b)\", 1 ) + ;\r\n"         // 1
      "    Bar(y)\r\n"                         // 2
      "USE cust INDEX a, b\r\n"                // 3
      "\tDO  sub WITH \"q\"\r\n"               // 4
      "? ACHOICE(1,2,3,4,a,.T.,\"pick\")\r\n"  // 5
      "/* c */ z := Baz() // Qux()\r\n"        // 6
      "#include 'x.ch'\r\n"                    // 7
      "RUN (cCmd)\r\n"                         // 8
      "a := Ab( 'it''s' ) + ; // note\r\n"     // 9
      "  ;\r\n"                                // 10
      "   Cd( @Ef() )\r\n";                    // 11
  const Model model = Read(cfg, text);
  const std::vector<Spot> expected = {{"FOO", 1, 1, 5, 8},      {"BAR", 1, 2, 5, 8},    {"CUST", 3, 3, 5, 9},
                                      {"A", 3, 3, 16, 17},      {"B", 3, 3, 19, 20},    {"SUB", 4, 4, 6, 9},
                                      {"ACHOICE", 5, 5, 3, 10}, {"PICK", 5, 5, 26, 30}, {"BAZ", 6, 6, 14, 17},
                                      {"X.CH", 7, 7, 11, 15},   {"", 8, 8, 5, 5},       {"AB", 9, 9, 6, 8},
                                      {"CD", 9, 11, 4, 6},      {"EF", 9, 11, 9, 11}};
  EXPECT_EQ(ReferenceSpots(model), expected);
}

TEST(ModelPlaces, NameUsesWhereTheyStand) {
  Configuration cfg;
  cfg.CompilerDialect = true;
  const std::string text =
      "LOCAL nA, ;\n"             // 1
      "      nB := \"s\" + cC\n"  // 2
      "REPLACE fld WITH &mac\n"   // 3
      "\tSTORE 1 TO m->v\n";      // 4
  const Model model = Read(cfg, text);
  const std::vector<Spot> expected = {{"NA", 1, 1, 7, 9},   {"NB", 1, 2, 7, 9},   {"NB", 1, 2, 7, 9},
                                      {"CC", 1, 2, 19, 21}, {"FLD", 3, 3, 9, 12}, {"MAC", 3, 3, 19, 22},
                                      {"V", 4, 4, 16, 17}};
  // (M-> is the alias of V, no name of its own.)
  std::vector<Spot> found = UseSpots(model);
  EXPECT_EQ(found, expected);
}

TEST(ModelPlaces, APieceOfALongLineCountsFromTheLinesStart) {
  // A line longer than a statement's room is read in pieces: the name in
  // its second piece still counts its columns from the line's start.
  Configuration cfg;
  const std::string text = "DO A\n" + std::string(65536, ' ') + "DO Far\n";
  const Model model = Read(cfg, text);
  ASSERT_EQ(model.references.size(), 2u);
  const Reference& far = model.references[1];
  EXPECT_EQ(far.target, "FAR");
  EXPECT_EQ(far.nameLine, 2u);
  EXPECT_EQ(far.column, 65536u + 4u);
  EXPECT_EQ(far.endColumn, 65536u + 7u);
}

}  // namespace
}  // namespace vexo
