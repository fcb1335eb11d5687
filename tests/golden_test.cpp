// The golden cases of tests/golden/: whole runs against fixed outputs
// (tests/golden/README.md says how a case is laid out).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "test_support.h"

namespace vexo {
namespace {

namespace fs = std::filesystem;

/// 1989-03-07 09:05:00 UTC.
constexpr time_t kFixedTime = 605264700;

std::string ReadOr(const fs::path& path, const std::string& otherwise) {
  if (!fs::exists(path)) return otherwise;
  return ReadFile(path.string());
}

// A final newline adds no empty line, while an empty line in the middle is kept: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

/// Runs with TZ=UTC and restores the zone afterwards.
class UtcZone {
 public:
  UtcZone() {
    const char* tz = std::getenv("TZ");
    // The value is copied before setenv, which may overwrite or free the text that getenv points
    // to.
    if (tz) saved_ = tz;
    had_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~UtcZone() {
    if (had_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      // An unset TZ is not the same as an empty one, so a zone that was missing is removed again.
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string saved_;
  bool had_ = false;
};

TEST(Golden, EveryCaseGivesItsExpectedOutput) {
  fs::path root = fs::path(VEXO_SOURCE_DIR) / "tests" / "golden";
  ASSERT_TRUE(fs::is_directory(root)) << root << " is missing";
  std::vector<fs::path> cases;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.is_directory()) cases.push_back(entry.path());
  }
  // directory_iterator gives no fixed order; sorting makes the cases run in the same order on
  // every machine.
  std::sort(cases.begin(), cases.end());
  ASSERT_FALSE(cases.empty()) << root << " holds no case";
  std::string dir, name;
  SplitPath(ShippedConfigPath(), dir, name);
  // Lives to the end of the test, so each case runs in UTC and kFixedTime reads as 09:05 whatever
  // the machine's zone.
  UtcZone utc;
  for (const fs::path& c : cases) {
    SCOPED_TRACE(c.filename().string());
    ASSERT_TRUE(fs::exists(c / "args")) << "a case needs its args file";
    TempDir work;
    if (fs::is_directory(c / "files")) {
      for (const auto& f : fs::directory_iterator(c / "files")) {
        fs::copy_file(f.path(), work / f.path().filename().string());
        struct timespec times[2] = {{kFixedTime, 0}, {kFixedTime, 0}};
        // Comes after the copy, which leaves the new file with the current time. Both the access
        // and the modification time are set.
        ASSERT_EQ(utimensat(AT_FDCWD, (work / f.path().filename().string()).c_str(), times, 0), 0);
      }
    }
    // Each line of args is one argument, so an argument may hold spaces without quotes.
    RunResult r = RunInDir(work.path(), Lines(ReadFile((c / "args").string())), dir);
    EXPECT_EQ(r.report, ReadOr(c / "expected.out", ""));
    EXPECT_EQ(r.errors, ReadOr(c / "expected.err", ""));
    // A case without expected.status must end with 0. stoi ignores a newline after the number but
    // throws when the file holds no number.
    EXPECT_EQ(r.status, std::stoi(ReadOr(c / "expected.status", "0")));
  }
}

}  // namespace
}  // namespace vexo
