// The manual page renders without warnings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

}  // namespace
