// The single-key index files: one entry per file, with the kind, the name,
// the date of the last change and the key expression from the file's head.
#include "datafiles/datafiles.h"
#include "formats/records.h"
#include "formats/text_field.h"
#include "report/page.h"

namespace vexo {

void ListIndexFile(RunContext& rc, IndexKind kind) {
  std::string key = ReadIndexRecord(*rc.input, kind).key;
  // Names beginning with a byte of 128 or more get no entry.
  if (!rc.CurrentName.empty() && static_cast<unsigned char>(rc.CurrentName[0]) >= 128) return;
  const char* name = rc.CurrentName.c_str();
  const char* date = rc.FileDateText.c_str();
  switch (kind) {
    case IndexKind::Dbase:
      Printf(rc, "dBASE INDEX: %-25s                       %s\n", name, date);
      Printf(rc, "Index key..: %s\n\n", key.c_str());
      break;
    case IndexKind::FoxBase:
      Printf(rc, "FOXBASE INDEX: %-25s                     %s\n", name, date);
      Printf(rc, "Index key....: %s\n\n", key.c_str());
      break;
    case IndexKind::Clipper:
      Printf(rc, "CLIPPER INDEX: %-25s                     %s\n", name, date);
      Printf(rc, "Index key....: %s\n\n", key.c_str());
      break;
  }
  rc.page.LineCount = static_cast<int16_t>(rc.page.LineCount + 3);
  PageBreak(rc, PagedReport::Index);
}

}  // namespace vexo
