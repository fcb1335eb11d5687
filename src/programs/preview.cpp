// R with --diff or --check: the reformat is made in memory and compared with
// the program's bytes; nothing is written but the report.
#include <string>

#include "programs/listing.h"
#include "programs/programs.h"
#include "run/run_context.h"
#include "run/status.h"
#include "source/unified_diff.h"

namespace vexo {

void PreviewReformat(RunContext& rc, PagedWriter& w, ReformatSession& session) {
  if (!rc.file.input || !rc.file.entry) return;
  std::string bytes;
  rc.file.input->Rewind();
  char buf[65536];
  for (size_t n; (n = rc.file.input->Read(buf, sizeof buf)) > 0;) bytes.append(buf, n);
  const std::string path = rc.file.entry->DiskPath();
  if (bytes.size() != rc.file.input->Size()) {
    ErrorPrintf(rc, "vexo: %s: it could not be read to its end\n", path.c_str());
    FailAndGoOn(rc);
    return;
  }
  CursorPos cursor = rc.console.ReadCursor();
  std::string text = ReformatInRun(rc, session, bytes);
  rc.console.SetCursor(cursor.row, cursor.col);
  if (text == bytes) return;
  ++rc.ProgramsToReformat;
  if (rc.settings.opt.diff) {
    w.Emit(UnifiedDiff(bytes, text, path, "(reformatted)"));
  } else {
    w.Emit(path + "\n");
  }
}

}  // namespace vexo
