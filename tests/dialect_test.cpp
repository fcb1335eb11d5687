// The model's reading of Clipper 5 and Harbour applications with the shipped
// configuration: the Harbour dialect, routine names matched exactly before
// their significant letters, the dialects' built-in functions, and the
// small statements whose names the model reads.  Every expected view is
// worked out by hand from the sources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace vexo {
namespace {

class DialectTest : public ::testing::Test {
 protected:
  TempDir dir;
  RunResult Run(std::vector<std::string> args) { return RunInDir(dir.path(), args, ShippedConfigDir()); }
};

TEST_F(DialectTest, ExactNameWinsOverSignificantLetters) {
  // Under CLIPPER's ten letters FINDINPATH and FINDINPATHPLUGIN are one
  // name: the call of the exact name reaches its own routine, and the two
  // are still defined more than once.  Under HARBOUR's 63 letters they are
  // two names.
  dir.Write("MAIN.PRG",
            "FUNCTION Main()\n"                 // 1
            "   FindInPath( 1 )\n"              // 2
            "   RETURN NIL\n"                   // 3
            "FUNCTION FindInPathPlugIn( x )\n"  // 4
            "   RETURN x\n"                     // 5
            "FUNCTION FindInPath( x )\n"        // 6
            "   RETURN x\n");                   // 7
  const std::string rest =
      "\n"
      "Files no program names:\n"
      "  (none)\n"
      "\n"
      "Named by programs but not on disk:\n"
      "  (none)\n";
  RunResult clipper = Run({"MAIN.PRG", "--unused", "--dialect=CLIPPER"});
  ASSERT_EQ(clipper.status, 0) << clipper.errors;
  EXPECT_EQ(clipper.report,
            "Main programs: MAIN.PRG\n\nNot reached:\n  FINDINPATHPLUGIN  MAIN.PRG:4\n" + rest +
                "\nDefined more than once:\n  FINDINPATHPLUGIN: MAIN.PRG:4, MAIN.PRG:6\n");
  RunResult harbour = Run({"MAIN.PRG", "--unused", "--dialect=HARBOUR"});
  ASSERT_EQ(harbour.status, 0) << harbour.errors;
  EXPECT_EQ(harbour.report, "Main programs: MAIN.PRG\n\nNot reached:\n  FINDINPATHPLUGIN  MAIN.PRG:4\n" + rest);
}

}  // namespace
}  // namespace vexo
