// Every input the fuzzers once failed on, and a sweep of small hostile
// inputs, run through the same targets as the fuzzers.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz_support.h"
#include "test_support.h"

namespace vexo {
namespace {

/// The targets of fuzz/targets.txt, as the build passed them.
std::vector<std::string> TargetNames() {
  std::vector<std::string> names;
  std::string list = VEXO_FUZZ_TARGET_NAMES;
  // An empty piece adds no name, so "a,,b" gives "a" and "b". At the last piece comma becomes
  // list.size(), start moves one past it, and the loop ends; with an empty list it runs once and
  // adds nothing.
  for (size_t start = 0; start <= list.size();) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    if (comma > start) names.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

TEST(FuzzRegressions, EverySavedInputRunsCleanly) {
  // fuzz/regressions/<target>/<input>
  std::filesystem::path root = std::filesystem::path(VEXO_SOURCE_DIR) / "fuzz" / "regressions";
  ASSERT_TRUE(std::filesystem::is_directory(root)) << root << " is missing";
  size_t inputs = 0;
  for (auto& dir : std::filesystem::directory_iterator(root)) {
    if (!dir.is_directory()) continue;
    for (auto& file : std::filesystem::directory_iterator(dir.path())) {
      std::string bytes = ReadFile(file.path().string());
      SCOPED_TRACE(file.path().string());
      // The directory's name picks the target, so a directory not named after a target fails here.
      // The bytes go in with their size, so NULs inside an input count.
      EXPECT_TRUE(
          RunFuzzTarget(dir.path().filename().string(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
          << "no such target";
      ++inputs;
    }
  }
  // Without this check an empty tree would pass, as the loops would have nothing to run.
  EXPECT_GT(inputs, 0u) << root << " holds no saved input";
}

TEST(FuzzRegressions, SmallHostileInputsOnEveryTarget) {
  // The strings of NULs are built with a count, because a literal "\0" would turn into an empty
  // string.
  std::vector<std::string> inputs = {"",
                                     std::string(1, '\0'),
                                     std::string(33, '\xFF'),
                                     std::string(600, '\0'),
                                     "\x03\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
                                     std::string(300, '\r'),
                                     "TEXT\nDO WHILE\n@ 99999,-5 SAY 'x' TO 1,2\n"};
  std::vector<std::string> targets = TargetNames();
  // An empty list would make the loops below pass without running a target.
  ASSERT_FALSE(targets.empty());
  for (const std::string& t : targets) {
    for (const std::string& in : inputs) {
      SCOPED_TRACE(t);
      EXPECT_TRUE(RunFuzzTarget(t, reinterpret_cast<const uint8_t*>(in.data()), in.size())) << "no such target";
    }
  }
}

}  // namespace
}  // namespace vexo
