// The view file listing: for every work area of a dBASE view, the database,
// alias, indexes, format, relation and filter.
#include "datafiles/view.h"

#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "datafiles/datafiles.h"
#include "platform/files.h"
#include "report/page.h"
#include "run/status.h"
#include "source/tokens.h"

namespace vexo {

namespace {

[[noreturn]] void ViewOutOfMemory(PagedWriter& w) {
  w.Emit("Allocation error in view file.\n");
  w.Flush();
  EndRun(kStatusOutOfMemory);
}

/// The view listing's page check: footer with the page number, a second form
/// feed and the title again.
void CheckPage(RunContext& rc, PagedWriter& w) { PageBreak(rc, w, PagedReport::View); }

}  // namespace

void ListViewFileWith(RunContext& rc, PagedWriter& w, const AreaAllocator& allocate) {
  std::vector<std::unique_ptr<AreaRecord>> areas;
  int16_t selected = 0;
  try {
    selected = ReadViewAreas(*rc.file.input, allocate, areas);
  } catch (const std::bad_alloc&) {
    ViewOutOfMemory(w);
  }

  PrintFileTitle(rc, w, FileTitle::View);
  for (const std::unique_ptr<AreaRecord>& area : areas) {
    if (area->number == selected) w.Emit("Currently Selected Database:\n");
    CheckPage(rc, w);
    w.Printf("Select area:  %2d, Data base in use:  %-13s   Alias: %s\n\n", area->number + 1, area->database.c_str(),
             area->alias.c_str());
    CheckPage(rc, w);
    for (size_t i = 0; i < area->indexFiles.size(); ++i) {
      w.Printf(i == 0 ? "    Master index: %-13s\n" : "      Index file: %-13s\n", area->indexFiles[i].c_str());
      CheckPage(rc, w);
    }
    if (!area->formatFile.empty()) w.Printf("    Format file : %-13s\n", area->formatFile.c_str());
    CheckPage(rc, w);
    if (area->related) {
      w.Printf("    Related into: %-13s\n", area->relatedInto.c_str());
      w.Printf("    Relation    : %-13s\n", area->relation.c_str());
    }
    CheckPage(rc, w);
    if (!area->filter.empty()) w.Printf("    Filter      : %s\n", area->filter.c_str());
    CheckPage(rc, w);
    w.Emit("\n\n");
  }
  if (rc.settings.ToPrinter) w.Emit("\f");
}

void ListViewFile(RunContext& rc, PagedWriter& w) {
  ListViewFileWith(rc, w, [] { return std::unique_ptr<AreaRecord>(new (std::nothrow) AreaRecord()); });
}

}  // namespace vexo
