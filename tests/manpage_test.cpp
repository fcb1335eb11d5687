// The manual page renders without warnings and documents every option of
// the option table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver/options.h"
#include "test_support.h"

namespace {

TEST(ManualPage, RendersWithoutWarnings) {
  if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff is not installed";
  std::string cmd = std::string("groff -man -ww -z ") + VEXO_SOURCE_DIR + "/man/vexo.1 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int rc = pclose(p);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out, "");
}

TEST(ManualPage, DocumentsEveryOptionOfTheTable) {
  std::string page = vexo::ReadFile(std::string(VEXO_SOURCE_DIR) + "/man/vexo.1");
  std::string help = vexo::HelpText();
  for (const vexo::OptionRow& row : vexo::OptionTable()) {
    // An option's entry in the OPTIONS section: ".B \-\-name" or
    // ".BI \-\-name= value", or ".BR \-h ", " \-\-name".
    std::string name;
    for (const char* c = row.name; *c; ++c) name += *c == '-' ? std::string("\\-") : std::string(1, *c);
    std::string option = "\\-\\-" + name;
    EXPECT_NE(page.find(option), std::string::npos) << row.name;
    if (row.shortName) {
      EXPECT_NE(page.find(std::string("\\-") + row.shortName + " \""), std::string::npos) << row.name;
    }
    EXPECT_NE(help.find(std::string("--") + row.name), std::string::npos) << row.name;
  }
}

}  // namespace
