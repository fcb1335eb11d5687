// The tags come from the model (routines, PUBLIC declarations), the
// databases and indexes of the set and of the programs, and the programs'
// CLASS and METHOD lines.  The file is written beside itself under a
// temporary name and then takes its name: a run that fails leaves the old
// file as it was, and a file that is not a tags file is never replaced.
#include "driver/tags_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "driver/model_set.h"
#include "platform/files.h"
#include "views/tags.h"

namespace vexo {
namespace {

namespace fs = std::filesystem;

/// A program's text, whole; empty when it cannot be read.  Only programs
/// below the cap are read for their CLASS and METHOD lines and line texts.
constexpr uint64_t kReadCap = 16u << 20;

std::string ProgramText(const std::string& path) {
  auto in = InputFile::Open(path, InputFile::Mode::Binary);
  if (!in || in->Size() > kReadCap) return {};
  std::string text;
  char buf[65536];
  for (size_t n; (n = in->Read(buf, sizeof buf)) > 0;) text.append(buf, n);
  return text;
}

/// The path of a file relative to the tags file's directory.
std::string RelativeTo(const fs::path& base, const std::string& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec).lexically_normal();
  if (ec) return path;
  fs::path relative = absolute.lexically_relative(base);
  return relative.empty() ? path : relative.string();
}

/// Writes `text` as `path`: under a temporary name beside it first.
bool WriteTagsFile(const std::string& path, const std::string& text, std::string& why) {
  std::string temporary = path + ".vexo-XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  UniqueFd file(fd);
  (void)::fchmod(fd, 0644);
  const char* at = text.data();
  for (size_t left = text.size(); left > 0;) {
    ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = std::strerror(n < 0 ? errno : EIO);
      ::unlink(temporary.c_str());
      return false;
    }
    at += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
    why = std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

void RunTagsFile(RunContext& rc, PagedWriter& w, const LongOptions& opt) {
  const bool etags = opt.view == ViewMode::Etags;
  const char* option = etags ? "--etags" : "--tags";
  if (rc.settings.ToPrinter) ViewError(rc, std::string(option) + " writes only its file: P is not taken with it");
  if (w.Owned()) ViewError(rc, std::string(option) + " writes only its file: F= is not taken with it");
  std::string path = opt.tagsFile;
  if (path.empty()) path = rc.settings.FilespecDirectory + (etags ? "TAGS" : "tags");

  // A file of someone else's is never replaced.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    std::string start;
    if (S_ISREG(st.st_mode)) {
      auto in = InputFile::Open(path, InputFile::Mode::Binary);
      char buf[6];
      size_t n = in ? in->Read(buf, sizeof buf) : 0;
      start.assign(buf, n);
    }
    if (!S_ISREG(st.st_mode) || (st.st_size > 0 && !LooksLikeTagsFile(start, etags))) {
      ViewError(rc, path + " is not a tags file: it is not replaced");
    }
  }

  DirectoryNames disk;
  std::vector<std::string> otherFiles;
  Model model = ModelOfTheSet(rc, otherFiles, disk, true);
  DataModel data = DataModelOfTheSet(rc, disk, &model);
  rc.FilesProcessed = static_cast<int>(model.files.size() + data.tables.size() + data.indexes.size());

  std::error_code ec;
  const fs::path base =
      fs::absolute(fs::path(path).parent_path().empty() ? fs::path(".") : fs::path(path).parent_path(), ec)
          .lexically_normal();
  std::vector<Tag> tags;
  auto add = [&](std::string name, const std::string& file, uint32_t line, TagKind kind, bool fileScope = false) {
    Tag t;
    t.name = std::move(name);
    t.path = file;
    t.line = line == 0 ? 1 : line;
    t.kind = kind;
    t.fileScope = fileScope;
    tags.push_back(std::move(t));
  };
  for (const Definition& d : model.definitions) {
    if (d.file < 0) continue;
    add(d.name, model.files[static_cast<size_t>(d.file)].path, d.line, TagKind::Routine, d.isStatic);
  }
  for (size_t i = 0; i < model.names.size(); ++i) {
    const NameUse& use = model.names[i];
    if (use.kind != UseKind::Declared || use.declaration != Declaration::Public || use.file < 0) continue;
    add(use.name.text(), model.files[static_cast<size_t>(use.file)].path, use.line, TagKind::Public);
  }
  for (const ModelFile& f : model.files) {
    std::string text = ProgramText(f.path);
    for (Tag& t : ClassTags(text, f.path)) tags.push_back(std::move(t));
  }
  for (const TableFile& t : data.tables) add(t.base, t.path, 1, TagKind::Database);
  for (const IndexOfTable& x : data.indexes) add(x.multiple ? x.tag : x.base, x.path, 1, TagKind::Index);

  // Emacs finds a tag by its line's text: each program is read once more
  // for the lines its tags stand on.
  if (etags) {
    std::map<std::string, std::string> texts;
    for (const ModelFile& f : model.files) texts.emplace(f.path, ProgramText(f.path));
    for (Tag& t : tags) {
      auto it = texts.find(t.path);
      if (it != texts.end()) t.lineText = TagLineText(it->second, t.line, t.name, t.offset);
    }
  }
  for (Tag& t : tags) t.path = RelativeTo(base, t.path);

  std::string why;
  if (!WriteTagsFile(path, etags ? EtagsFile(tags) : CtagsFile(tags, VEXO_VERSION), why)) {
    ViewError(rc, path + ": " + why);
  }
}

}  // namespace vexo
