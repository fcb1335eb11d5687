#include "test_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "report/page.h"

namespace vexo {

TestRun::TestRun()
    : platform(),
      rc((platform.console = &console, platform.standardOutput = &out, platform.standardError = &err, platform)),
      w(out) {
  rc.out = &w;
  rc.settings.ToPrinter = false;
  w.RuleLine = std::string(80, '-');
  w.TitlePad = std::string(16, ' ');
  w.PrintedTitle = kTitleText;
  rc.file.FileDateText = "03-07-89 09:05a";
}

void TestRun::SetInput(const std::string& name, std::string bytes) {
  file = InputFile::FromBytes(std::move(bytes));
  rc.file.input = file.get();
  entryStorage = MakeFileEntry("", name);
  rc.file.entry = &entryStorage;
  rc.file.CurrentName = name;
}

TempDir::TempDir() {
  char tmpl[] = "/tmp/vexo-test-XXXXXX";
  char* p = mkdtemp(tmpl);
  path_ = p ? p : "/tmp";
}

TempDir::~TempDir() {
  std::error_code ec;
  // Restore permissions a test may have taken away, then remove.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::filesystem::path p = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(const std::string& name) const { return ReadFile(path_ + "/" + name); }

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void SetTestDate(const std::string& path) {
  std::tm tm{};
  tm.tm_year = 89;
  tm.tm_mon = 2;
  tm.tm_mday = 7;
  tm.tm_hour = 9;
  tm.tm_min = 5;
  tm.tm_isdst = -1;
  time_t t = std::mktime(&tm);
  struct timespec times[2] = {{t, 0}, {t, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

Outcome RunBinary(const std::string& dir, const std::string& args, const std::string& env) {
  return RunCommand(dir, env + " timeout 60 '" + VEXO_BINARY + "' " + args);
}

Outcome RunCommand(const std::string& dir, const std::string& command) {
  std::string cmd = "cd '" + dir + "' && " + command + " </dev/null >.out 2>.err";
  int rc = std::system(cmd.c_str());
  Outcome o;
  o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  o.out = ReadFile(dir + "/.out");
  o.err = ReadFile(dir + "/.err");
  std::filesystem::remove(dir + "/.out");
  std::filesystem::remove(dir + "/.err");
  return o;
}

namespace {

/// `text` as one shell word.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

Outcome CheckSite(const std::string& dir, const std::string& screenshotDir, const std::string& programPage,
                  const std::string& options, const std::string& env) {
  std::string command = env + " timeout -k 10 300 python3 " +
                        Quoted(std::string(VEXO_SOURCE_DIR) + "/tools/site_check.py") + " " + Quoted(dir);
  if (!screenshotDir.empty())
    command += " --screenshots " + Quoted(screenshotDir) + " --program " + Quoted(programPage);
  if (!options.empty()) command += " " + options;
  TempDir work;  // the command's own output files stay out of the site
  return RunCommand(work.path(), command);
}

bool HavePython() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

bool HaveSiteBrowser() {
  TempDir work;
  return HavePython() &&
         RunCommand(work.path(),
                    "python3 " + Quoted(std::string(VEXO_SOURCE_DIR) + "/tools/site_check.py") + " --which-browser")
                 .status == 0;
}

std::string ShippedConfigPath() { return std::string(VEXO_SOURCE_DIR) + "/config/VEXO.CFG"; }

std::string ShippedConfigDir() { return std::string(VEXO_SOURCE_DIR) + "/config/"; }

RunResult RunInDir(const std::string& cwd, const std::vector<std::string>& args, const std::string& programDir,
                   ReportRoutines routines, std::optional<std::string> configVariable) {
  RunResult r;
  r.console = std::make_unique<VirtualConsole>();
  MemoryOutput out, err;
  auto printer = std::make_shared<MemoryOutput>();
  Platform p;
  p.console = r.console.get();
  p.standardOutput = &out;
  p.standardError = &err;
  std::string* printed = &r.printer;
  p.openPrinter = [printed]() -> std::unique_ptr<ReportOutput> {
    // The spooler's text is kept when the output closes.
    struct Capture : MemoryOutput {
      std::string* dest;
      explicit Capture(std::string* d) : dest(d) {}
      bool Close() override {
        *dest = Text();
        return true;
      }
    };
    return std::make_unique<Capture>(printed);
  };
  p.programPath = (programDir.empty() ? cwd : programDir) + "/vexo";
  p.configVariable = std::move(configVariable);
  char old[4096];
  if (!getcwd(old, sizeof old)) old[0] = 0;
  if (chdir(cwd.c_str()) != 0) return r;
  std::vector<std::string> full{"vexo"};
  full.insert(full.end(), args.begin(), args.end());
  r.status = RunVexo(full, p, std::move(routines));
  if (old[0] && chdir(old) != 0) {
  }
  r.report = out.Text();
  r.errors = err.Text();
  return r;
}

}  // namespace vexo

namespace vexo {

const char* const kMinimalConfig =
    "* test configuration\r\n"
    "dialect = dbase3\r\n"
    "program = PRG\r\n"
    "database = DBF\r\n"
    "memory = MEM\r\n"
    "format = FMT\r\n"
    "dbase4_index = MDX\r\n"
    "dbase3_index = NDX\r\n"
    "fox_index = IDX\r\n"
    "clipper_index = NTX\r\n"
    "vue_file = VUE\r\n"
    "reportform = FRM\r\n"
    "labelform = LBL\r\n"
    "extension_start\r\n"
    "ON TXT SAY 'Text files'\r\n"
    "extension_end\r\n"
    "controlwords_start dbase3\r\n"
    "\"if\" 0 1\r\n"
    "\"else\" -1 1\r\n"
    "\"endif\" -1 0\r\n"
    "controlwords_end\r\n"
    "keywords_start dbase3\r\n"
    "use\r\n"
    "index\r\n"
    "keywords_end\r\n";

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

bool SanitizedBuild() {
#ifdef VEXO_SANITIZED
  return true;
#else
  return false;
#endif
}

}  // namespace vexo
