// The bash completion script, run by bash itself: the words bash would
// hand it for a line, and the replies it gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "test_support.h"

namespace vexo {
namespace {

// Splits the line as bash does for a completion (at blanks, and "=" a word
// of its own), sets the completion variables, calls the completion function
// and prints each reply on a line.
const char* kDriver = R"(
source "$1"
line=$2
COMP_LINE=$line
COMP_POINT=${#line}
COMP_WORDS=()
w=''
for ((k = 0; k < ${#line}; k++)); do
  c=${line:k:1}
  if [[ $c == ' ' ]]; then
    [[ -n $w ]] && COMP_WORDS+=("$w")
    w=''
  elif [[ $c == '=' ]]; then
    [[ -n $w ]] && COMP_WORDS+=("$w")
    COMP_WORDS+=('=')
    w=''
  else
    w+=$c
  fi
done
if [[ -n $w || $line == *' ' ]]; then COMP_WORDS+=("$w"); fi
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_vexo
printf '%s\n' "${COMPREPLY[@]}"
)";

class CompletionTest : public ::testing::Test {
 protected:
  TempDir app;     // the directory the line is typed in
  TempDir script;  // the driver, kept out of the file names offered

  void SetUp() override {
    script.Write("driver.sh", kDriver);
    const std::string dialects =
        "dialect = ALPHA\r\n"
        "controlwords_start ALPHA interpreter 10 &&\r\n"
        "controlwords_end\r\n"
        "keywords_start alpha\r\n"
        "keywords_end\r\n"
        "  KEYWORDS_START Beta compiler 10 && //\r\n"
        "keywords_end\r\n";
    app.Write("my.cfg", dialects);
    app.Write("other.cfg", "controlwords_start GAMMA\ncontrolwords_end\n");
    app.Write("MAIN.PRG", "DO MENU\r\n");
    app.Write("menu.prg", "RETURN\r\n");
    app.Write("CUSTOMER.DBF", "");
  }

  /// The replies for `line`, sorted; `env` stands before bash.
  std::vector<std::string> Complete(const std::string& line, const std::string& env = "") {
    std::string cmd = "cd '" + app.path() + "' && " + env + " bash --norc --noprofile '" + script / "driver.sh" +
                      "' '" + VEXO_SOURCE_DIR + "/packaging/vexo.bash' '" + line + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (p) pclose(p);
    std::vector<std::string> replies;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);) {
      if (!l.empty()) replies.push_back(l);
    }
    std::sort(replies.begin(), replies.end());
    return replies;
  }
};

using Replies = std::vector<std::string>;

TEST_F(CompletionTest, OptionValues) {
  const std::string vexo = VEXO_BINARY;
  struct Case {
    std::string line;
    std::string env;
    Replies want;
  } cases[] = {
      {vexo + " --dia", "", {"--dialect="}},
      // The dialects of the configuration named on the line, each once.
      {vexo + " --config=my.cfg --dialect=", "", {"ALPHA", "Beta"}},
      {vexo + " --config my.cfg MAIN.PRG --dialect ", "", {"ALPHA", "Beta"}},
      {vexo + " --config=my.cfg --dialect=b", "", {"Beta"}},
      // ... else of the one the run would find.
      {vexo + " --dialect=", "VEXO_CONFIG=other.cfg", {"GAMMA"}},
      {vexo + " --encoding=cp86", "", {"CP860", "CP861", "CP862", "CP863", "CP864", "CP865", "CP866", "CP869"}},
      {vexo + " --format=", "", {"dot", "text"}},
      {vexo + " --sql=S", "", {"sqlite"}},
      {vexo + " --deleted=", "", {"keep"}},
      {vexo + " --calls=m", "", {"MAIN.PRG", "MENU.PRG"}},
      {vexo + " --config=o", "", {"other.cfg"}},
      {vexo + " --html ", "", {}},  // directories only: there are none
      {vexo + " --uses=", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Complete(c.line, c.env), c.want) << c.line;
}

TEST_F(CompletionTest, FilesAndSwitches) {
  const std::string vexo = VEXO_BINARY;
  const Replies files = {"CUSTOMER.DBF", "MAIN.PRG", "menu.prg", "my.cfg", "other.cfg"};
  Replies afterFilespec = files;
  for (const char* s : {"T", "L", "R", "X", "S=", "P", "PN", "F="}) afterFilespec.push_back(s);
  std::sort(afterFilespec.begin(), afterFilespec.end());
  struct Case {
    std::string line;
    Replies want;
  } cases[] = {
      {vexo + " ", files},  // the filespec: no switch yet
      {vexo + " M", {"MAIN.PRG"}},
      {vexo + " \"*.PRG\" ", afterFilespec},
      {vexo + " MAIN.PRG x", {"X"}},
      {vexo + " MAIN.PRG F=C", {"CUSTOMER.DBF"}},
      {vexo + " MAIN.PRG S=", {}},
      // After "--" no option is offered.
      {vexo + " -- --d", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Complete(c.line), c.want) << c.line;
}

TEST_F(CompletionTest, EveryLongOption) {
  Replies all = Complete(std::string(VEXO_BINARY) + " --");
  const char* names[] = {
      "--help",  "--version",   "--show-config", "--config=",  "--dialect=",  "--calls",    "--callers=", "--unused",
      "--uses=", "--symbols",   "--json",        "--sql",      "--html=",     "--csv=",     "--tags",     "--etags",
      "--lsp",   "--encoding=", "--format=",     "--utf8",     "--recursive", "--include=", "--quiet",    "--brief",
      "--rows",  "--deleted=",  "--keep-blanks", "--builtins", "--diff",      "--check"};
  for (const char* n : names) EXPECT_NE(std::find(all.begin(), all.end(), n), all.end()) << n;
  // An option the program's help lists beyond the script's own table.
  script.Write("newer", "#!/bin/sh\nprintf '  -h, --help   help\\n      --frobnicate=DIR  a newer one\\n'\n");
  RunCommand(script.path(), "chmod +x newer");
  EXPECT_EQ(Complete(script / "newer" + " --frob"), Replies{"--frobnicate="});
}

}  // namespace
}  // namespace vexo
