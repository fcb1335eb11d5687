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
  UndocumentedReport(RunContext& rc, PagedWriter& w)
      : rc_(rc), w_(w), entriesPerRow_(std::max(1, w.page.PageWidth / 15)) {}

  void Run() {
    PrintUndocumentedTitle(rc_, w_);
    w_.SetLines(7, LineCounter::Second);

    for (const ExtensionGroup& group : rc_.config.ExtensionGroupList) {
      bool titled = false;
      for (UndocumentedEntry& u : rc_.UndocumentedList) {
        if (u.listed) continue;
        std::string pattern = u.entry->MatchPattern();
        if (group.extensions.find(pattern) == std::string::npos) continue;
        if (!titled) {
          w_.Printf("\n\n<*** %s ***>\n", group.message.c_str());
          column_ = 0;
          titled = true;
        }
        PrintEntry(u);
      }
    }

    column_ = 0;
    // The list keeps three lines of room before the other files.
    w_.KeepRoom(3, LineCounter::Second);
    bool titled = false;
    for (UndocumentedEntry& u : rc_.UndocumentedList) {
      if (u.listed) continue;
      if (!titled) {
        w_.Emit("\n\n<*** Other files ***>\n");
        column_ = 0;
        titled = true;
      }
      PrintEntry(u);
    }

    w_.Emit("\n\n\n\n\n");
  }

 private:
  void PrintEntry(UndocumentedEntry& u) {
    w_.Printf("%-9s%-3s   ", u.entry->base.c_str(), u.entry->BareExtension().c_str());
    u.listed = true;
    if (++column_ < entriesPerRow_) return;
    w_.Emit("\n");
    column_ = 0;
    PageBreak(rc_, w_, PagedReport::Undocumented);
  }

  RunContext& rc_;
  PagedWriter& w_;
  const int entriesPerRow_;
  long column_ = 0;
};

}  // namespace

void ListUndocumentedFiles(RunContext& rc, PagedWriter& w) { UndocumentedReport(rc, w).Run(); }

}  // namespace vexo
