// Every input the fuzzers once failed on, and a sweep of small hostile
// inputs, run through the same targets as the fuzzers.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz_support.h"
#include "test_support.h"

namespace vexo {
namespace {

TEST(FuzzRegressions, EverySavedInputRunsCleanly) {
  // fuzz/regressions/<target>/<input>
  std::filesystem::path root = std::filesystem::path(VEXO_SOURCE_DIR) / "fuzz" / "regressions";
  std::error_code ec;
  for (auto& dir : std::filesystem::directory_iterator(root, ec)) {
    if (!dir.is_directory()) continue;
    for (auto& file : std::filesystem::directory_iterator(dir.path())) {
      std::string bytes = ReadFile(file.path().string());
      SCOPED_TRACE(file.path().string());
      RunFuzzTarget(dir.path().filename().string(), reinterpret_cast<const uint8_t*>(bytes.data()),
                    bytes.size());
    }
  }
}

TEST(FuzzRegressions, SmallHostileInputsOnEveryTarget) {
  std::vector<std::string> inputs = {"", std::string(1, '\0'), std::string(33, '\xFF'), std::string(600, '\0'),
                                     "\x03\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", std::string(300, '\r'),
                                     "TEXT\nDO WHILE\n@ 99999,-5 SAY 'x' TO 1,2\n"};
  for (const char* const* t = kFuzzTargets; *t; ++t) {
    for (const std::string& in : inputs) {
      SCOPED_TRACE(*t);
      RunFuzzTarget(*t, reinterpret_cast<const uint8_t*>(in.data()), in.size());
    }
  }
}

}  // namespace
}  // namespace vexo
