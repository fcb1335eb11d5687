/*
 * Surrounds fuzzed bytes with the run context that the report routines expect, and turns a
 * finished model into text for comparison. FuzzOneFile stores the bytes on disk and in memory,
 * loads the fixed configuration text, describes the current file in the context and then calls the
 * target's callback. ModelText is independent of that path and works on models that a target has
 * built itself. The scratch directory is shared state: it lasts for the process, so a file written
 * for one input is still there for the next unless it is overwritten.
 */
#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "config/config.h"
#include "driver/routines.h"
#include "model/model.h"
#include "model/tables.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/output.h"
#include "report/page.h"

namespace vexo {

namespace {

// Parsed by the same ReadConfigurationFile that the config target exercises. The extensions match
// file names the targets pass in, such as F.DBF, F.NTX and F.LBL.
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
    // mkdtemp overwrites the X's in place, so the template must be a writable array. The static
    // runs this once; if it fails, files go straight into /tmp.
    char tmpl[] = "/tmp/vexo-fuzz-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp") + "/";
  }();
  return dir;
}

void FuzzOneFile(const uint8_t* data, size_t size, const std::string& name,
                 const std::function<void(RunContext&)>& body, bool printer) {
  // Targets without a file of their own pass a null pointer and size 0, so the string is built
  // from the pointer only when there are bytes.
  std::string bytes = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
  std::string path = FuzzDir() + name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // The console and both outputs are declared before the run context because the platform holds
  // pointers to them: locals are destroyed in reverse order, so they outlive it.
  VirtualConsole console;
  MemoryOutput out, err;
  Platform p;
  p.console = &console;
  p.standardOutput = &out;
  p.standardError = &err;
  RunContext rc(p);
  rc.routines = std::make_shared<ReportRoutines>(ReportRoutines::Defaults());
  try {
    auto cfg = InputFile::FromBytes(kConfig, InputFile::Mode::Text);
    rc.WholeConfiguration = true;
    ReadConfigurationFile(rc, *cfg);
    rc.ToPrinter = printer;
    BuildHeadingLines(rc);
    FileEntry entry;
    entry.dir = FuzzDir();
    entry.diskName = name;
    entry.name = UpperAscii(name);
    SplitName(entry.name, entry.base, entry.extension);
    auto in = InputFile::FromBytes(bytes);
    // The context gets plain pointers; the input and the entry stay owned by this block, so the
    // callback must not keep them past its return.
    rc.input = in.get();
    rc.entry = &entry;
    rc.CurrentName = entry.name;
    rc.FileDateText = "03-07-89 09:05a";
    // A RunEnd thrown here or while reading the configuration ends the input quietly; another
    // exception type leaves the function and counts as a crash for libFuzzer.
    body(rc);
  } catch (const RunEnd&) {
  }
  ::unlink((FuzzDir() + "VEXO.$$$").c_str());
}

std::string ModelText(const Model& m, const DataModel& data) {
  std::string out;
  auto line = [&out](const std::string& text) { out += text + "\n"; };
  for (const ModelFile& f : m.files) line("file " + f.path + " " + f.name + (f.library ? " library" : ""));
  for (const Definition& d : m.definitions) {
    line("def " + d.name + " k" + std::to_string(static_cast<int>(d.kind)) + " s" + std::to_string(d.isStatic) + " f" +
         std::to_string(d.file) + " l" + std::to_string(d.line) + " if" + std::to_string(d.ifGroup) + "." +
         std::to_string(d.ifBranch) + " m" + std::to_string(d.module) + " e" + std::to_string(d.entry) + " b" +
         std::to_string(d.body));
  }
  for (const Reference& r : m.references) {
    line("ref " + std::string(ReferenceKindName(r.kind)) + " " + r.target + " m" + std::to_string(r.macro) + " f" +
         std::to_string(r.file) + " l" + std::to_string(r.line) + " from" + std::to_string(r.from) + " to" +
         std::to_string(r.to) + " b" + std::to_string(r.builtin) + " s" + std::to_string(r.self) + " found" +
         std::to_string(r.found));
  }
  for (const std::vector<int>& same : m.duplicates) {
    std::string text = "duplicates";
    for (int d : same) text += " " + std::to_string(d);
    line(text);
  }
  // Defines, class parents and alias tables go through one sorted list, so the order in which
  // their containers yield them cannot make equal models differ. The other sections keep their
  // stored order, so a change of order there does show.
  std::vector<std::string> sorted(m.defines.begin(), m.defines.end());
  for (const auto& [cls, parents] : m.classParents) {
    std::string text = "class " + cls;
    for (const std::string& p : parents) text += " " + p;
    sorted.push_back(text);
  }
  for (const auto& [alias, table] : m.aliasTables) sorted.push_back("alias " + alias + " " + table);
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& s : sorted) line(s);
  for (size_t i = 0; i < m.names.size(); ++i) {
    const NameUse& u = m.names[i];
    std::string tables;
    for (int t : m.TablesOf(u)) tables += " " + data.tables[static_cast<size_t>(t)].name;
    line("use " + std::string(u.name.text()) + " alias" + std::string(m.AliasOf(u).text()) + " f" +
         std::to_string(u.file) + " l" + std::to_string(u.line) + " from" + std::to_string(u.from) + " " +
         UseKindName(u.kind) + " w" + std::to_string(static_cast<int>(u.what)) + " d" +
         std::to_string(static_cast<int>(u.declaration)) + " " + std::to_string(u.macro) + std::to_string(u.keyword) +
         std::to_string(u.fieldSure) + std::to_string(u.variableSure) + tables);
  }
  for (const TableWrite& w : m.writes) {
    std::string tables;
    for (int t : m.tableLists[w.tables]) tables += " " + data.tables[static_cast<size_t>(t)].name;
    // The alias number counts from one: 0 means no alias and gives empty text, while 1 reads
    // nameTable[0].
    line("write f" + std::to_string(w.file) + " l" + std::to_string(w.line) + " from" + std::to_string(w.from) + " k" +
         std::to_string(static_cast<int>(w.kind)) + " alias" +
         (w.alias ? m.nameTable[w.alias - 1].text : std::string()) + tables);
  }
  for (const Model::SourceProblem& p : m.sourceProblems) line("source " + m.FileOf(p) + ": " + p.problem);
  for (const TableOpen& o : m.opens) {
    line("open f" + std::to_string(o.file) + " l" + std::to_string(o.line) + " " + o.table + " " + o.alias + " " +
         o.area);
  }
  for (const TableFile& t : data.tables) line("table " + t.path + " " + t.name);
  for (const IndexOfTable& i : data.indexes) {
    line("index " + i.path + " " + i.name + " " + i.key + " t" + std::to_string(i.table) + " " + i.why);
  }
  for (const auto& [index, table] : data.openedWith) line("opened " + index + " with " + table);
  for (const auto& [at, table] : data.usedAt) {
    line("used f" + std::to_string(at.first) + " l" + std::to_string(at.second) + " " + table);
  }
  return out;
}

}  // namespace vexo
