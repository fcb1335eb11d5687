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

// Never returns, so the caller may take the area list as completely read once it is past its catch
// block.
[[noreturn]] void ViewOutOfMemory(RunContext& rc) {
  Emit(rc, "Allocation error in view file.\n");
  rc.out->Flush();
  EndRun(kStatusOutOfMemory);
}

/// The view listing's page check: footer with the page number, a second form
/// feed and the title again.
void CheckPage(RunContext& rc) { PageBreak(rc, PagedReport::View); }

}  // namespace

void ListViewFileWith(RunContext& rc, const AreaAllocator& allocate) {
  std::vector<std::unique_ptr<AreaRecord>> areas;
  int16_t selected = 0;
  try {
    // All areas are read before the title is printed, so a failed allocation leaves no half-made
    // listing. The catch takes any bad_alloc raised during the read, not just one for a record.
    selected = ReadViewAreas(*rc.input, allocate, areas);
  } catch (const std::bad_alloc&) {
    ViewOutOfMemory(rc);
  }

  PageState& page = rc.page;
  PrintFileTitle(rc, FileTitle::View);
  for (const std::unique_ptr<AreaRecord>& area : areas) {
    if (area->number == selected) {
      Emit(rc, "Currently Selected Database:\n");
      // The count is kept by hand: every print here adds as many lines as it has newlines.
      ++page.LineCount;
    }
    CheckPage(rc);
    // Area numbers are held from zero and shown from one: number 0 prints as area 1.
    Printf(rc, "Select area:  %2d, Data base in use:  %-13s   Alias: %s\n\n", area->number + 1, area->database.c_str(),
           area->alias.c_str());
    page.LineCount = static_cast<int16_t>(page.LineCount + 2);
    CheckPage(rc);
    for (size_t i = 0; i < area->indexFiles.size(); ++i) {
      // The first index in the list is the master; order matters.
      Printf(rc, i == 0 ? "    Master index: %-13s\n" : "      Index file: %-13s\n", area->indexFiles[i].c_str());
      ++page.LineCount;
      CheckPage(rc);
    }
    if (!area->formatFile.empty()) {
      Printf(rc, "    Format file : %-13s\n", area->formatFile.c_str());
      ++page.LineCount;
    }
    CheckPage(rc);
    // Target and expression print as a pair, with no page check between them.
    if (area->related) {
      Printf(rc, "    Related into: %-13s\n", area->relatedInto.c_str());
      Printf(rc, "    Relation    : %-13s\n", area->relation.c_str());
      page.LineCount = static_cast<int16_t>(page.LineCount + 2);
    }
    CheckPage(rc);
    if (!area->filter.empty()) {
      Printf(rc, "    Filter      : %s\n", area->filter.c_str());
      ++page.LineCount;
    }
    CheckPage(rc);
    Emit(rc, "\n\n");
    page.LineCount = static_cast<int16_t>(page.LineCount + 2);
  }
  // Ejects the last page, even when the view held no areas.
  if (rc.ToPrinter) Emit(rc, "\f");
}

void ListViewFile(RunContext& rc) {
  // The nothrow form yields an empty pointer when memory for the record runs out.
  ListViewFileWith(rc, [] { return std::unique_ptr<AreaRecord>(new (std::nothrow) AreaRecord()); });
}

}  // namespace vexo
