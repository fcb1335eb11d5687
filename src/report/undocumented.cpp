// The files no report documented, listed at the end of the run in columns of
// 15 characters, grouped by the configured extension groups.
#include "report/undocumented.h"

#include <algorithm>
#include <string>

#include "report/page.h"
#include "run/run_context.h"

namespace vexo {

namespace {

class UndocumentedReport {
 public:
  explicit UndocumentedReport(RunContext& rc) : rc_(rc), entriesPerRow_(std::max(1, rc.page.PageWidth / 15)) {}

  void Run() {
    PageState& p = rc_.page;
    PrintUndocumentedTitle(rc_);
    p.SecondLineCount = 7;

    for (const ExtensionGroup& group : rc_.config.ExtensionGroupList) {
      bool titled = false;
      for (UndocumentedEntry& u : rc_.UndocumentedList) {
        if (u.listed) continue;
        std::string pattern = u.entry->MatchPattern();
        if (group.extensions.find(pattern) == std::string::npos) continue;
        if (!titled) {
          Printf(rc_, "\n\n<*** %s ***>\n", group.message.c_str());
          column_ = 0;
          p.SecondLineCount += 3;
          titled = true;
        }
        PrintEntry(u);
      }
    }

    column_ = 0;
    p.SecondLineCount += 3;
    bool titled = false;
    for (UndocumentedEntry& u : rc_.UndocumentedList) {
      if (u.listed) continue;
      if (!titled) {
        Emit(rc_, "\n\n<*** Other files ***>\n");
        column_ = 0;
        p.SecondLineCount += 3;
        titled = true;
      }
      PrintEntry(u);
    }

    Emit(rc_, "\n\n\n\n\n");
  }

 private:
  void PrintEntry(UndocumentedEntry& u) {
    PageState& p = rc_.page;
    Printf(rc_, "%-9s%-3s   ", u.entry->base.c_str(), u.entry->BareExtension().c_str());
    u.listed = true;
    if (++column_ < entriesPerRow_) return;
    Emit(rc_, "\n");
    column_ = 0;
    ++p.SecondLineCount;
    PageBreak(rc_, PagedReport::Undocumented);
  }

  RunContext& rc_;
  const int entriesPerRow_;
  long column_ = 0;
};

}  // namespace

void ListUndocumentedFiles(RunContext& rc) { UndocumentedReport(rc).Run(); }

}  // namespace vexo
