#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "config/config.h"
#include "driver/routines.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/output.h"
#include "report/page.h"

namespace vexo {

namespace {

const char* const kConfig =
    "dialect = dbase3\n"
    "program = PRG\ndatabase = DBF\nmemory = MEM\nformat = FMT\ndbase4_index = MDX\n"
    "dbase3_index = NDX\nfox_index = IDX\nclipper_index = NTX\nvue_file = VUE\n"
    "reportform = FRM\nlabelform = LBL\n"
    "file_open \"APPEND FROM\"\n"
    "extension_start\nON TXT SAY 'Text files'\nextension_end\n"
    "controlwords_start dbase3\n\"if\" 0 1\n\"else\" -1 1\n\"endif\" -1 0\n\"do while\" 0 1\n"
    "\"enddo\" -1 0\n\"do case\" 0 2\n\"case\" -1 1\n\"otherwise\" -1 1\n\"endcase\" -2 0\n"
    "\"procedure\" -10 0\ncontrolwords_end\n"
    "keywords_start dbase3\nuse\nindex\nstore\nreplace\nsay\nget\nread\nclear\nupper\ntrim\n"
    "keywords_end\n";

}  // namespace

const std::string& FuzzDir() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/vexo-fuzz-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp") + "/";
  }();
  return dir;
}

void FuzzOneFile(const uint8_t* data, size_t size, const std::string& name,
                 const std::function<void(RunContext&, PagedWriter&)>& body, bool printer) {
  std::string bytes = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
  std::string path = FuzzDir() + name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  VirtualConsole console;
  MemoryOutput out, err;
  Platform p;
  p.console = &console;
  p.standardOutput = &out;
  p.standardError = &err;
  RunContext rc(p);
  PagedWriter w(out);
  rc.out = &w;
  try {
    auto cfg = InputFile::FromBytes(kConfig, InputFile::Mode::Text);
    rc.settings.WholeConfiguration = true;
    const bool usable = ReadConfigurationFile(rc.config, {true, ""}, *cfg).empty();
    rc.settings.ToPrinter = printer;
    BuildHeadingLines(w, rc.config.horizontal_line);
    FileEntry entry;
    entry.dir = FuzzDir();
    entry.diskName = name;
    entry.name = UpperAscii(name);
    SplitName(entry.name, entry.base, entry.extension);
    auto in = InputFile::FromBytes(bytes);
    rc.file.input = in.get();
    rc.file.entry = &entry;
    rc.file.CurrentName = entry.name;
    rc.file.FileDateText = "03-07-89 09:05a";
    if (usable) body(rc, w);
  } catch (const RunEnd&) {
  }
  ::unlink((FuzzDir() + "VEXO.$$$").c_str());
}

}  // namespace vexo
