#include "driver/html_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "config/config.h"
#include "driver/model_set.h"
#include "platform/files.h"
#include "platform/owned_dir.h"
#include "platform/process.h"
#include "programs/listing.h"
#include "source/words.h"
#include "views/html.h"

namespace vexo {

namespace {

/// Graphviz's time to draw the whole application, and the most SVG taken.
constexpr int kDotTimeLimitMs = 20000;
// 64 shifted left by 20 bits is 67,108,864 bytes, or 64 MiB.
constexpr size_t kDotOutputCap = 64u << 20;

/// Whether `word` (small letters) is a control word of one word (the first
/// word of "do while" alone is a keyword).
bool IsControlWord(const WordList& list, const std::string& word) {
  auto at = std::lower_bound(list.begin(), list.end(), word,
                             [](const WordEntry& e, const std::string& w) { return e.word < w; });
  return at != list.end() && at->word == word;
}

bool DrawWithDot(const std::string& dot, std::string& svg, std::string& why) {
  ProgramResult r = RunProgram({"dot", "-Tsvg"}, dot, kDotTimeLimitMs, kDotOutputCap);
  if (!r.started) {
    why = "Graphviz dot could not be run (" + r.why + ")";
    return false;
  }
  // The program started but did not end well; svg is left untouched on both failure paths, and why
  // tells them apart.
  if (!r.why.empty()) {
    why = "Graphviz dot failed: " + r.why;
    return false;
  }
  svg = std::move(r.output);
  return true;
}

/// The most bytes of a program held whole for its reformatted text; a
/// bigger one is read line by line and gets none.
constexpr uint64_t kHeldProgram = 16u << 20;

}  // namespace

void ProgramText(RunContext& rc, std::unique_ptr<InputFile> in, const std::function<void(std::string_view, bool)>& each,
                 std::string& reformatted) {
  if (!in) return;
  uint64_t size = in->Size();
  if (size <= kHeldProgram) {
    std::string bytes(static_cast<size_t>(size), '\0');
    bytes.resize(in->Read(bytes.data(), bytes.size()));
    rc.ContinuationPending = false;
    rc.OpenQuote = 0;
    reformatted = ReformattedText(rc, bytes);
    rc.ContinuationPending = false;
    rc.OpenQuote = 0;
    if (reformatted == bytes) reformatted.clear();
    in = InputFile::FromBytes(std::move(bytes), InputFile::Mode::Text);
  }
  std::string line;
  while (true) {
    line.clear();
    bool ended = in->AppendLine(line, kListedLineRoom + 2);
    bool cut = false;
    if (!ended && line.size() >= kListedLineRoom + 2) {
      // The rest of a long line is passed over.
      cut = true;
      std::string rest;
      do {
        rest.clear();
        ended = in->AppendLine(rest, 1u << 16);
      } while (!ended && !rest.empty());
    }
    if (line.empty() && !ended && !cut) break;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.size() > kListedLineRoom) {
      line.resize(kListedLineRoom);
      cut = true;
    }
    each(line, cut);
  }
}

namespace {

/// The file the site keeps its inputs' state in, for the next run.
constexpr const char* kInputsFile = "vexo-inputs.txt";
/// The most bytes of it read.
constexpr size_t kInputsCap = 64u << 20;

/// The low `digits` hexadecimal digits of `value`.
std::string Hex(uint64_t value, int digits) {
  std::string text(static_cast<size_t>(digits), '0');
  for (int k = digits - 1; k >= 0; --k, value >>= 4) text[static_cast<size_t>(k)] = "0123456789abcdef"[value & 15];
  return text;
}

/// "size mtime ctime inode" of a stat.
std::string StatText(const struct stat& st) {
  return std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ctim.tv_sec) + "." +
         std::to_string(st.st_ctim.tv_nsec) + " " + std::to_string(st.st_ino);
}

/// A directory's state: every entry's name and stat, in name order, but the
/// site's: its directory `site`, and when this is it, the files of the site
/// (`own` and their parts); a file added, removed, renamed or changed in it
/// changes it.
std::string DirectoryState(const std::string& path, const struct stat& site, const std::set<std::string>& own) {
  std::string text = "dir " + path + "\n";
  UniqueFd fd(::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* listing = fd ? ::fdopendir(::dup(fd.Get())) : nullptr;
  if (!listing) return text + "unlisted\n";
  std::vector<std::string> names;
  while (const struct dirent* e = ::readdir(listing)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  struct stat self {};
  bool isSite = ::fstat(fd.Get(), &self) == 0 && self.st_dev == site.st_dev && self.st_ino == site.st_ino;
  for (const std::string& name : names) {
    if (isSite && (own.count(name) || own.count(OwnedDirectory::WholeOfPart(name)))) continue;
    struct stat st {};
    if (::fstatat(fd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      text += " " + name + " gone\n";
    } else if (st.st_dev != site.st_dev || st.st_ino != site.st_ino) {
      text += " " + name + " " + StatText(st) + "\n";
    }
  }
  return text;
}

/// Reads the small file `name` of the directory `dirFd` whole; false when
/// it cannot be read or is bigger than `cap`.
bool ReadSiteFile(int dirFd, const char* name, std::string& text, size_t cap) {
  UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > cap) {
    return false;
  }
  text.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::read(fd.Get(), text.data() + got, text.size() - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

/// The directory part of a path ("" for the current directory).
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

/// What the site is made from, as a digest: VEXO, the options and the
/// configuration that shape the pages, and the state of every directory
/// that holds a file of the application (each of its entries' size, times
/// and inode).  Two runs with the same digest make the same site; an
/// option that changes the pages belongs here.
std::string InputsDigest(const RunContext& rc, const Application& app, int siteFd, const std::set<std::string>& own) {
  const LongOptions& o = rc.opt;
  std::string text = std::string("vexo ") + VEXO_VERSION + "\nencoding " + o.encoding + "\nconfig " + o.configPath +
                     "\ndialect " + o.dialect + " " + rc.config.DialectName + "\nbuiltins " +
                     (o.builtins ? "yes" : "no") + "\nrecursive " + (o.recursive ? "yes" : "no") + "\n";
  for (const std::string& d : o.includeDirs) text += "include " + d + "\n";
  // The program itself: another build makes other pages.
  struct stat self {};
  if (::stat("/proc/self/exe", &self) == 0) text += "program " + StatText(self) + "\n";
  char cwd[4096];
  text += std::string("cwd ") + (::getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
  std::set<std::string> dirs;
  auto add = [&](const std::string& path) {
    text += "file " + path + "\n";
    dirs.insert(DirectoryOf(path));
  };
  for (const FileEntry& e : rc.FileSet) add(e.DiskPath());
  for (const ApplicationFile& f : app.files) add(f.diskPath);
  for (const ModelFile& f : app.model.files) add(f.path);
  if (!rc.config.Path.empty()) add(rc.config.Path);
  // Graphviz draws the call graph: the dot the run would start.
  if (const char* path = std::getenv("PATH")) {
    for (std::string_view rest = path; !rest.empty();) {
      size_t colon = rest.find(':');
      std::string dot = std::string(rest.substr(0, colon)) + "/dot";
      struct stat st {};
      if (::stat(dot.c_str(), &st) == 0) {
        text += "dot " + dot + " " + StatText(st) + "\n";
        break;
      }
      rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
    }
  }
  struct stat site {};
  if (::fstat(siteFd, &site) != 0) return "";
  for (const std::string& d : dirs) text += DirectoryState(d, site, own);
  return Hex(HashText(text), 16) + Hex(text.size(), 8);
}

/// A digest of a page's bytes.
std::string BytesDigest(std::string_view bytes) { return "#" + Hex(HashText(bytes), 16) + Hex(bytes.size(), 8); }

/// The inputs file's text: the digest, every file of the site written
/// before the front page (but itself and the manifest) with its state, and
/// the front page with the digest of its bytes (it is written after this
/// file, so that a site stopped half-way has none).
std::string InputsText(const std::string& digest, int dirFd, const std::vector<std::string>& written,
                       const std::string& front) {
  std::string text =
      "# What VEXO made this site from; the next run over the same inputs leaves it alone.\n" + digest + "\n";
  for (const std::string& name : written) {
    struct stat st {};
    text += name + " " +
            (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? StatText(st) : std::string("gone")) + "\n";
  }
  return text + HtmlSite::kFrontPage + " " + front + "\n";
}

/// Whether the site in `dirFd` is the one the inputs file describes, as the
/// run that wrote it left it, and made from inputs of the digest `digest`.
bool SiteIsAsMade(int dirFd, const std::string& digest) {
  std::string before, front;
  if (!ReadSiteFile(dirFd, kInputsFile, before, kInputsCap)) return false;
  size_t first = before.find('\n');
  size_t second = first == std::string::npos ? first : before.find('\n', first + 1);
  if (second == std::string::npos || before.compare(first + 1, second - first - 1, digest) != 0) return false;
  std::vector<std::string> earlier;
  for (size_t from = second + 1; from < before.size();) {
    size_t end = before.find('\n', from);
    if (end == std::string::npos) return false;
    std::string_view row(before.data() + from, end - from);
    earlier.emplace_back(row.substr(0, row.find(' ')));
    from = end + 1;
  }
  if (earlier.empty() || earlier.back() != HtmlSite::kFrontPage) return false;
  earlier.pop_back();
  if (!ReadSiteFile(dirFd, HtmlSite::kFrontPage, front, kInputsCap)) return false;
  return InputsText(digest, dirFd, earlier, BytesDigest(front)) == before;
}

/// The pages of the site, each put into the directory as it is made; the
/// inputs file goes just before the front page.
class SitePages : public PageSink {
 public:
  SitePages(RunContext& rc, OwnedDirectory& dir, const std::string& directory, int dirFd, const std::string& digest)
      : rc_(rc), dir_(dir), directory_(directory), dirFd_(dirFd), digest_(digest) {}
  void Open(const std::string& name) override {
    name_ = name;
    front_ = name == HtmlSite::kFrontPage;
    if (front_) {
      held_.clear();
      return;
    }
    written_.push_back(name);
    if (!dir_.Create(name, file_, why_)) Fail();
  }
  void Add(std::string_view bytes) override {
    if (front_) {
      held_.append(bytes);
    } else if (!file_.Add(bytes, why_)) {
      Fail();
    }
  }
  void Close() override {
    if (front_) {
      std::sort(written_.begin(), written_.end());
      name_ = kInputsFile;
      if (!dir_.Write(kInputsFile, InputsText(digest_, dirFd_, written_, BytesDigest(held_)), why_)) Fail();
      name_ = HtmlSite::kFrontPage;
      if (!dir_.Write(name_, held_, why_)) Fail();
      return;
    }
    if (!file_.Close(why_)) Fail();
  }

 private:
  [[noreturn]] void Fail() { ViewError(rc_, directory_ + "/" + name_ + ": " + why_); }
  RunContext& rc_;
  OwnedDirectory& dir_;
  const std::string& directory_;
  int dirFd_;
  const std::string& digest_;
  OwnedDirectory::File file_;
  std::string name_, why_, held_;
  bool front_ = false;
  std::vector<std::string> written_;
};

}  // namespace

SiteSettings SiteSettingsOf(RunContext& rc) {
  SiteSettings settings;
  settings.version = VEXO_VERSION;
  settings.verticalLine = rc.config.vertical_line;
  settings.tabLength = rc.config.tablength;
  settings.slashComments = rc.config.HasSlashComments();
  settings.builtins = rc.opt.builtins;
  for (const WordEntry& e : rc.config.ControlWordList) {
    if (e.word.find(' ') != std::string::npos) settings.controlPhrases.push_back(UpperAscii(e.word));
  }
  settings.wordClass = [&cfg = rc.config, lower = std::string()](std::string_view word,
                                                                 bool call) mutable -> const char* {
    lower.assign(word);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (IsControlWord(cfg.ControlWordList, lower)) return "kc";
    if (call && cfg.IsBuiltinFunction(word)) return "kb";
    if (cfg.IsKeyword(lower)) return "kw";
    return nullptr;
  };
  return settings;
}

void RunHtmlSite(RunContext& rc) {
  if (rc.ToPrinter) ViewError(rc, "--html writes only into its directory: P is not taken with it");
  if (rc.ownedOutput) ViewError(rc, "--html writes only into its directory: F= is not taken with it");
  const std::string& directory = rc.opt.htmlDirectory;
  Application app = ReadApplicationOfTheRun(rc);

  SiteSettings settings = SiteSettingsOf(rc);
  HtmlSite site(app, settings);

  OwnedDirectory dir;
  std::string why;
  if (!dir.Open(directory, why)) ViewError(rc, directory + ": " + why);
  std::vector<std::string> names = site.FileNames();
  names.emplace_back(kInputsFile);
  std::vector<std::string> foreign = dir.Foreign(names);
  if (!foreign.empty()) {
    std::string list;
    for (size_t k = 0; k < foreign.size() && k < 5; ++k) list += (k ? ", " : "") + foreign[k];
    if (foreign.size() > 5) list += " and " + std::to_string(foreign.size() - 5) + " more";
    ViewError(rc, directory + ": " + list + (foreign.size() == 1 ? " is" : " are") + " not of an earlier site (its " +
                      OwnedDirectory::kManifest + " does not name " + (foreign.size() == 1 ? "it" : "them") +
                      "); nothing written");
  }
  // The same inputs as the run that made the site, and its files as that
  // run left them: the pages would come out the same, so none is made.
  UniqueFd at(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::set<std::string> own(names.begin(), names.end());
  own.insert(OwnedDirectory::kManifest);
  std::string digest = at ? InputsDigest(rc, app, at.Get(), own) : std::string();
  if (!digest.empty() && !dir.EarlierUnfinished() && SiteIsAsMade(at.Get(), digest)) return;
  if (!dir.Begin(names, why)) ViewError(rc, directory + "/" + OwnedDirectory::kManifest + ": " + why);
  dir.SetFrontPage(HtmlSite::kFrontPage);

  ProgramSource source = [&rc](const ApplicationFile& file, const std::function<void(std::string_view, bool)>& each,
                               std::string& reformatted) {
    ProgramText(rc, InputFile::Open(file.diskPath, InputFile::Mode::Text), each, reformatted);
  };
  SitePages pages(rc, dir, directory, at ? at.Get() : -1, digest);
  site.Write(pages, source, DrawWithDot);
  if (!dir.Finish(why)) ViewError(rc, directory + ": " + why);
}

}  // namespace vexo
