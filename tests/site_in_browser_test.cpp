// Whole sites in a real browser: the example application and a generated
// one of 200 programs, made by the built program and opened page by page in
// headless Chromium by tools/site_check.py with its accessibility checks and
// axe-core.  A page of each kind is photographed 1400 and 800 pixels wide
// into the build directory (site-screenshots/), for a reviewer to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace vexo {
namespace {

std::string BuildDir() { return std::filesystem::path(VEXO_BINARY).parent_path().string(); }

/// axe-core's axe.min.js, fetched from npm once into the build directory;
/// "" when it cannot be had.
std::string Axe() {
  TempDir work;
  Outcome o = RunCommand(work.path(), std::string(VEXO_SOURCE_DIR) + "/tools/fetch_axe.sh '" + BuildDir() + "/axe'");
  std::string path = o.out;
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  return o.status == 0 && std::filesystem::exists(path) ? path : "";
}

/// Makes the site of the application in `work` and checks it whole; the
/// screenshots go to site-screenshots/`name` of the build.
void CheckWholeSite(const TempDir& work, const std::string& name, const std::vector<std::string>& kinds) {
  const std::string axe = Axe();
  NEED(!axe.empty(), "axe-core from npm (tools/fetch_axe.sh)");
  Outcome built = RunBinary(work.path(), "'*.*' --html=site");
  ASSERT_EQ(built.status, 0) << built.err;
  const std::string shots = BuildDir() + "/site-screenshots/" + name;
  std::filesystem::remove_all(shots);
  Outcome checked = RunCommand(work.path(), "timeout -k 10 1500 python3 '" + std::string(VEXO_SOURCE_DIR) +
                                                "/tools/site_check.py' site --timeout 1200 --page-timeout 60 "
                                                "--accessibility --pan-zoom --axe '" +
                                                axe + "' --screenshots '" + shots + "'");
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  EXPECT_NE(checked.out.find(" pass, 0 problems\n"), std::string::npos) << checked.out;
  // The call graph's picture zoomed, dragged and shown whole again.
  EXPECT_NE(checked.out.find("pan and zoom: view 0 0 "), std::string::npos) << checked.out;
  for (const std::string& kind : kinds) {
    for (const char* width : {"1400", "800"}) {
      EXPECT_TRUE(std::filesystem::exists(shots + "/" + kind + "-" + width + ".png")) << kind << " " << width;
    }
  }
}

TEST(SiteInABrowser, TheExampleApplication) {
  NEED(HavePython(), "python3");
  NEED(HaveSiteBrowser(), "chromium");
  NEED(std::system("command -v dot >/dev/null 2>&1") == 0, "Graphviz dot");
  TempDir work;
  for (const auto& e : std::filesystem::directory_iterator(std::string(VEXO_SOURCE_DIR) + "/examples")) {
    std::filesystem::copy_file(e.path(), work / e.path().filename().string());
  }
  CheckWholeSite(work, "example",
                 {"index", "program", "database", "index-file", "memory", "report-form", "label-form", "view", "screen",
                  "name", "names", "callgraph", "reformatted", "deadcode", "missing", "tables"});
}

TEST(SiteInABrowser, AGeneratedApplicationOf200Programs) {
  NEED(HavePython(), "python3");
  NEED(HaveSiteBrowser(), "chromium");
  NEED(std::system("command -v dot >/dev/null 2>&1") == 0, "Graphviz dot");
  TempDir work;
  Outcome made =
      RunCommand(work.path(), "python3 '" + std::string(VEXO_SOURCE_DIR) + "/tools/gen_app.py' app --programs 200");
  ASSERT_EQ(made.status, 0) << made.err;
  TempDir app;
  for (const auto& e : std::filesystem::directory_iterator(work / "app")) {
    std::filesystem::rename(e.path(), app / e.path().filename().string());
  }
  CheckWholeSite(app, "generated-200", {"index", "program", "database", "name", "callgraph"});
  // A thousand routines: the overview is drawn in their place.
  const std::string graph = ReadFile(app / "site/callgraph.html");
  EXPECT_NE(graph.find("The application has more than 300 routines: the program files stand for their routines"),
            std::string::npos);
  EXPECT_NE(graph.find("<svg"), std::string::npos);
}

}  // namespace
}  // namespace vexo
