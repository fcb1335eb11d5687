// The single-key index files: one entry per file, with the kind, the name,
// the date of the last change and the key expression from the file's head.
#include "datafiles/datafiles.h"
#include "formats/records.h"
#include "formats/text_field.h"
#include "report/page.h"

namespace vexo {

void ListIndexFile(RunContext& rc, PagedWriter& w, IndexKind kind) {
  std::string key = ReadIndexRecord(*rc.file.input, kind).key;
  // Names beginning with a byte of 128 or more get no entry.
  if (!rc.file.CurrentName.empty() && static_cast<unsigned char>(rc.file.CurrentName[0]) >= 128) return;
  const char* name = rc.file.CurrentName.c_str();
  const char* date = rc.file.FileDateText.c_str();
  switch (kind) {
    case IndexKind::Dbase:
      w.Printf("dBASE INDEX: %-25s                       %s\n", name, date);
      w.Printf("Index key..: %s\n\n", key.c_str());
      break;
    case IndexKind::FoxBase:
      w.Printf("FOXBASE INDEX: %-25s                     %s\n", name, date);
      w.Printf("Index key....: %s\n\n", key.c_str());
      break;
    case IndexKind::Clipper:
      w.Printf("CLIPPER INDEX: %-25s                     %s\n", name, date);
      w.Printf("Index key....: %s\n\n", key.c_str());
      break;
  }
  PageBreak(rc, w, PagedReport::Index);
}

}  // namespace vexo
