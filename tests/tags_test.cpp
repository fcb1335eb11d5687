// --tags and --etags: the files' text worked out by hand, and Vim itself
// finding the tags.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "listing_support.h"

namespace vexo {
namespace {

// Runs the program in the test process on a two-file application and compares the tags files it
// writes, byte for byte, with text worked out by hand. SetUp gives each test a fresh directory
// with its own configuration, and Run uses that directory both as working directory and as program
// directory. The last test passes the written file to Vim, so the format is also checked by a
// reader that is not part of the program.
class TagsRunTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    dir.Write("VEXO.CFG", TestConfigText());
    dir.Write("app/MAIN.PRG", "public gx\ndo lib\n");
    dir.Write("app/sub/LIB.PRG",
              "* lib\nprocedure pause\nreturn\nstatic function twice(n)\nreturn n * 2\nclass Account\n"
              "method Deposit(n)\nendclass\n");
  }
  RunResult Run(std::vector<std::string> args) { return RunInDir(dir.path(), args, dir.path()); }
};

const char* kCtags =
    "!_TAG_FILE_FORMAT\t2\t/extended format/\n"
    "!_TAG_FILE_SORTED\t2\t/0=unsorted, 1=sorted, 2=foldcase/\n"
    "!_TAG_PROGRAM_NAME\tvexo\t//\n"
    "!_TAG_PROGRAM_VERSION\t" VEXO_VERSION
    "\t//\n"
    "ACCOUNT\tsub/LIB.PRG\t6;\"\tc\n"
    "DEPOSIT\tsub/LIB.PRG\t7;\"\tm\n"
    "GX\tMAIN.PRG\t1;\"\tv\n"
    "LIB\tsub/LIB.PRG\t1;\"\tf\n"
    "MAIN\tMAIN.PRG\t1;\"\tf\n"
    "PAUSE\tsub/LIB.PRG\t2;\"\tf\n"
    "TWICE\tsub/LIB.PRG\t4;\"\tf\tfile:\n";

TEST_F(TagsRunTest, CtagsFileBesideTheFilespec) {
  RunResult r = Run({"app", "--recursive", "--tags"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.report, "");
  EXPECT_EQ(dir.Read("app/tags"), kCtags);
  // Named, and paths relative to where it stands.
  r = Run({"app/*.PRG", "--recursive", "--tags=out/my.tags"});
  EXPECT_EQ(r.status, 2);  // the directory out/ is not there
  // Write makes missing parent directories, so this creates out/ and the same command now
  // succeeds.
  dir.Write("out/keep", "");
  r = Run({"app/*.PRG", "--recursive", "--tags=out/my.tags"});
  EXPECT_EQ(r.status, 0) << r.errors;
  // The path climbs out of out/ because it is relative to the tags file, not to the working
  // directory.
  EXPECT_NE(dir.Read("out/my.tags").find("PAUSE\t../app/sub/LIB.PRG\t2;\"\tf\n"), std::string::npos);
}

// Offsets count bytes from the start of the file: "* lib" and its newline take 6, so PAUSE has
// 2,6. The number after the file name is the byte length of its entries, here 128 and 36. Literals
// are split after \x01 and before ACCOUNT and DEPOSIT because a hex escape would swallow the
// digits or letters A to F that follow.
TEST_F(TagsRunTest, EtagsSectionsAndSizes) {
  RunResult r = Run({"app", "--recursive", "--etags"});
  EXPECT_EQ(r.status, 0) << r.errors;
  // Each entry: the line up to the name, DEL, the name, ^A, line,offset.
  EXPECT_EQ(dir.Read("app/TAGS"),
            "\f\nsub/LIB.PRG,128\n"
            "* lib\x7fLIB\x01"
            "1,0\n"
            "procedure pause\x7fPAUSE\x01"
            "2,6\n"
            "static function twice\x7fTWICE\x01"
            "4,29\n"
            "class Account\x7f"
            "ACCOUNT\x01"
            "6,67\n"
            "method Deposit\x7f"
            "DEPOSIT\x01"
            "7,81\n"
            "\f\nMAIN.PRG,36\n"
            "public gx\x7fMAIN\x01"
            "1,0\n"
            "public gx\x7fGX\x01"
            "1,0\n");
}

TEST_F(TagsRunTest, OnlyATagsFileIsReplaced) {
  dir.Write("app/tags", "my notes\n");
  RunResult r = Run({"app", "--tags"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.errors, "vexo: app/tags is not a tags file: it is not replaced\n");
  EXPECT_EQ(dir.Read("app/tags"), "my notes\n");
  dir.Write("app/TAGS", "!_TAG_ is no Emacs file\n");
  EXPECT_EQ(Run({"app", "--etags"}).status, 2);
  // An existing file with the tags header may be replaced, and the comparison with kCtags shows
  // that its OLD entry is not kept.
  dir.Write("app/tags", "!_TAG_FILE_FORMAT\t2\t//\nOLD\tX\t1;\"\tf\n");
  r = Run({"app", "--tags", "--recursive"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(dir.Read("app/tags"), kCtags);
  for (const char* refused : {"F=report.txt", "P"}) {
    r = Run({"app", "--tags", refused});
    EXPECT_EQ(r.status, 2) << refused;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "report.txt"));  // refused before it is made
}

TEST_F(TagsRunTest, VimFindsEveryTag) {
  if (std::system("command -v vim >/dev/null 2>&1") != 0) {
    if (InCi()) FAIL() << "vim is not installed";
    GTEST_SKIP() << "vim is not installed: the tags file is not tried in Vim";
  }
  ASSERT_EQ(Run({"app", "--recursive", "--tags"}).status, 0);
  struct Case {
    const char* command;
    const char* where;
  } cases[] = {
      {"tag PAUSE", "sub/LIB.PRG:2"},   {"tag TWICE", "sub/LIB.PRG:4"},
      {"tag ACCOUNT", "sub/LIB.PRG:6"}, {"tag DEPOSIT", "sub/LIB.PRG:7"},
      {"tag GX", "MAIN.PRG:1"},         {"set tagcase=ignore | tag pause", "sub/LIB.PRG:2"},
  };
  for (const Case& c : cases) {
    Outcome o =
        RunCommand(dir / "app", std::string("vim -es -u NONE -i NONE -N -c 'set tags=./tags' -c '") + c.command +
                                    "' -c \"call writefile([expand('%') . ':' . line('.')], 'where')\" "
                                    "-c 'qa!'");
    // Vim runs inside app, so expand('%') gives the path as the tags file has it.
    EXPECT_EQ(dir.Read("app/where"), std::string(c.where) + "\n") << c.command << o.err;
    ::unlink((dir / "app/where").c_str());
  }
}

}  // namespace
}  // namespace vexo
