// Shared set-up of the listing and reformat tests: a small dialect (control
// words and keywords), a program file in a temporary directory as the
// current file, and the printed program heading.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "programs/listing.h"
#include "programs/programs.h"
#include "report/page.h"
#include "run/run_context.h"
#include "source/lines.h"
#include "source/words.h"
#include "test_support.h"

namespace vexo {

/// The dialect of the tests.  Control words are tried in alphabetical order,
/// so "do" comes before "do case" and "do while".
inline void SetTestDialect(Configuration& cfg) {
  cfg.ControlWordList.clear();
  struct Control {
    const char* word;
    int16_t before, after;
  } controls[] = {{"if", 0, 1},      {"else", -1, 1}, {"endif", -1, 0},     {"do while", 0, 1}, {"enddo", -1, 0},
                  {"do case", 0, 2}, {"case", -1, 1}, {"otherwise", -1, 1}, {"endcase", -2, 0}};
  for (const Control& c : controls) {
    std::string w = c.word;
    InsertWord(cfg.ControlWordList, w, c.before, c.after);
  }
  WordList keywords;
  for (const char* k : {"use",  "index",   "if",      "else",   "endif",     "do",    "while",    "enddo",
                        "case", "endcase", "store",   "to",     "replace",   "with",  "say",      "get",
                        "read", "text",    "endtext", "return", "procedure", "upper", "otherwise"}) {
    std::string w = k;
    InsertWord(keywords, w, 0, 0);
  }
  cfg.KeywordArray = keywords;
  cfg.tablength = 2;
  cfg.vertical_line = '|';
  cfg.KeywordCase = CaseStyle::Upper;
  cfg.VariableCase = CaseStyle::Lower;
}

/// The same dialect as a configuration file.
inline const char* TestConfigText() {
  return "dialect = test\n"
         "program = PRG\ndatabase = DBF\nmemory = MEM\nformat = FMT\ndbase4_index = MDX\n"
         "dbase3_index = NDX\nfox_index = IDX\nclipper_index = NTX\nvue_file = VUE\n"
         "reportform = FRM\nlabelform = LBL\ntablength = 2\nkeywords = upper\nvariables = lower\n"
         "controlwords_start test\n"
         "if\t0\t1\nelse\t-1\t1\nendif\t-1\t0\ndo while\t0\t1\nenddo\t-1\t0\n"
         "do case\t0\t2\ncase\t-1\t1\notherwise\t-1\t1\nendcase\t-2\t0\n"
         "controlwords_end\n"
         "keywords_start test\n"
         "use\nindex\nif\nelse\nendif\ndo\nwhile\nenddo\ncase\nendcase\nstore\nto\nreplace\nwith\n"
         "say\nget\nread\ntext\nendtext\nreturn\nprocedure\nupper\notherwise\n"
         "keywords_end\n";
}

/// Routines for whole runs: the listing and reformat first set the test
/// dialect, so the runs do not depend on how the configuration is read.
inline ReportRoutines TestRoutines() {
  ReportRoutines r = ReportRoutines::Defaults();
  r.ListOrReformat = [](RunContext& rc, PagedWriter& w, ReformatSession& session) {
    SetTestDialect(rc.config);
    ListOrReformat(rc, w, session);
  };
  return r;
}

/// The printed heading of a program file page (name in NAME.EXT form).
inline std::string ProgramHeading(const std::string& name) {
  std::string label = "PROGRAM FILE: " + name;
  label.resize(std::max<size_t>(label.size(), 31), ' ');
  std::string rule(80, '-');
  return "\n" + std::string(kTitleText) + "\n" + rule + "\n" + label + std::string(16, ' ') +
         "   Last modified: 03-07-89 09:05a\n" + rule + "\n\n";
}

/// A run context whose current file is a program file in a temporary
/// directory.
class ProgramFileTest : public ::testing::Test {
 protected:
  TestRun run;
  RunContext& rc = run.rc;
  TempDir dir;
  FileEntry entry;
  ReformatSession session;

  void SetUp() override {
    SetTestDialect(rc.config);
    // These tests look at the work file between the reformat and the
    // replacement, so it is named from the start; the batched replacement
    // has tests of its own.
    run.platform.unnamedWorkFiles = false;
  }

  /// Writes the program file (a name of the form sub/name.ext puts it in a
  /// subdirectory) and makes it the current file.
  void Program(const std::string& path, const std::string& text) {
    dir.Write(path, text);
    std::string where, name;
    SplitPath(dir.path() + "/" + path, where, name);
    entry = MakeFileEntry(where, name);
    rc.file.entry = &entry;
    rc.file.CurrentName = entry.base + entry.extension;
  }

  std::string List(const std::string& text, const std::string& name = "MAIN.PRG") {
    rc.settings.mode = RunMode::Listing;
    Program(name, text);
    ListOrReformat(rc, run.w, session);
    return run.Report();
  }

  /// Reformats the file and replaces it; returns the file's new text.
  std::string Reformat(const std::string& text, const std::string& name = "MAIN.PRG") {
    rc.settings.mode = RunMode::Reformat;
    Program(name, text);
    ListOrReformat(rc, run.w, session);
    ReplaceWithReformatted(rc, session);
    return dir.Read(name);
  }

  void NoChange() {
    rc.config.KeywordCase = CaseStyle::NoChange;
    rc.config.VariableCase = CaseStyle::NoChange;
  }
};

}  // namespace vexo
