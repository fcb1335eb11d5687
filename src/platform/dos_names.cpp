/*
 * Turns file names as DOS programs write them into paths on a disk where letter case counts, and
 * keeps the result within a set of root directories. Locate reads the written name into parts,
 * joins them to each starting directory, folds the dots away as text, finds the real spelling
 * through the directory listings, and last checks where links lead. Listings and real paths are
 * cached at first use and not read again, so later changes on disk go unseen. Confine or AddRoot
 * must come before Locate, which finds nothing without a root.
 */
#include "platform/dos_names.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "platform/files.h"

namespace vexo {

namespace {

// Letter case is ignored, '?' takes exactly one character, and '*' takes any number, even none.
bool MatchPart(std::string_view p, std::string_view s) {
  // Iterative match with backtracking on the last '*'.
  size_t pi = 0, si = 0, star = std::string_view::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == '?' || UpperChar(p[pi]) == UpperChar(s[si]))) {
      ++pi;
      ++si;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = si;
    } else if (star != std::string_view::npos) {
      // A mismatch after a '*' lets the star take one character more and tries again behind it.
      // With A*C against ABCC, the star first takes B, the first C matches too early, and the star
      // then takes BC so that the last C ends both.
      pi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace

// Base and extension are matched apart, so *.* also takes a name without a dot, and a pattern
// ending in a dot takes only names whose extension is empty. A pattern without a dot is held
// against the whole name, dots included.
bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  size_t pdot = pattern.rfind('.');
  if (pdot == std::string_view::npos) return MatchPart(pattern, name);
  size_t ndot = name.rfind('.');
  std::string_view base = ndot == std::string_view::npos ? name : name.substr(0, ndot);
  std::string_view ext = ndot == std::string_view::npos ? std::string_view() : name.substr(ndot + 1);
  return MatchPart(pattern.substr(0, pdot), base) && MatchPart(pattern.substr(pdot + 1), ext);
}

// The directory keeps its slash, so `dir` + `name` is the path again; a bare name gives an empty
// directory.
void SplitPath(const std::string& path, std::string& dir, std::string& name) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir.clear();
    name = path;
  } else {
    dir = path.substr(0, slash + 1);
    name = path.substr(slash + 1);
  }
}

void SplitName(std::string_view name, std::string& base, std::string& ext) {
  size_t dot = name.rfind('.');
  // A dot in first place starts no extension: .abc is all base. Otherwise the last dot counts and
  // stays with the extension, so A.B.DBF gives A.B and .DBF.
  if (dot == std::string_view::npos || dot == 0) {
    base = std::string(name);
    ext.clear();
  } else {
    base = std::string(name.substr(0, dot));
    ext = std::string(name.substr(dot));
  }
}

FileEntry MakeFileEntry(const std::string& dir, const std::string& diskName) {
  FileEntry e;
  e.dir = dir;
  e.diskName = diskName;
  // The capitals serve comparison only; `diskName` keeps the spelling needed to open the file.
  e.name = UpperAscii(diskName);
  SplitName(e.name, e.base, e.extension);
  return e;
}

std::string DosName::Joined() const {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += '/';
    text += part;
  }
  return text;
}

DosName ReadDosName(std::string_view written) {
  DosName name;
  // A drive letter: the rest is read as the drive's current directory
  // holds it.
  if (written.size() >= 2 && written[1] == ':' &&
      ((written[0] >= 'A' && written[0] <= 'Z') || (written[0] >= 'a' && written[0] <= 'z'))) {
    written.remove_prefix(2);
  }
  // Tested after the drive is gone: C:\X.DBF is absolute, C:X.DBF is relative. Any ".." stays
  // among the parts for FoldPath to settle.
  name.absolute = !written.empty() && (written[0] == '\\' || written[0] == '/');
  size_t start = 0;
  while (start <= written.size()) {
    size_t end = written.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = written.size();
    std::string_view part = written.substr(start, end - start);
    if (!part.empty() && part != ".") name.parts.emplace_back(part);
    start = end + 1;
  }
  return name;
}

// Works on the text alone, without following links. An absolute path that climbs above the root
// gives nothing, while a relative one keeps its leading "..": a/../../b becomes ../b.
std::optional<std::string> FoldPath(const std::string& path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string_view> kept;
  std::string_view rest = path;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view part = rest.substr(start, end - start);
    if (part == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (absolute) {
        return std::nullopt;
      } else {
        kept.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      kept.push_back(part);
    }
    start = end + 1;
  }
  std::string folded = absolute ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) folded += '/';
    folded += kept[i];
  }
  return folded;
}

// Both paths must be absolute and without a slash at the end; the root is "". From /a/c, the path
// /a/b/x becomes ../b/x, and /a itself becomes "../", slash included.
std::string RelativeTo(const std::string& path, const std::string& dir) {
  if (path.compare(0, dir.size(), dir) == 0 && path.size() > dir.size() && path[dir.size()] == '/') {
    return path.substr(dir.size() + 1);
  }
  // The parts both share, then one ".." for each other part of `dir`.
  size_t common = 0;
  for (size_t i = 0; i <= dir.size() && i <= path.size(); ++i) {
    bool endDir = i == dir.size() || dir[i] == '/';
    bool endPath = i == path.size() || path[i] == '/';
    // Moves on only where both paths end a part together, so /a/b and /a/bc share just /a.
    if (endDir && endPath) common = i;
    if (i == dir.size() || i == path.size() || dir[i] != path[i]) break;
  }
  std::string up;
  for (size_t i = common; i < dir.size(); ++i) {
    if (dir[i] == '/') up += "../";
  }
  std::string down = common < path.size() ? path.substr(common + 1) : std::string();
  return up + down;
}

// `dir` must be empty or end in a slash, since names are appended to it directly. Each part is
// replaced by its spelling on disk, and one that is not there ends the search.
std::optional<std::string> DirectoryNames::Resolve(const std::string& dir, const std::string& relative) {
  std::string at = dir;
  std::string rest = relative;
  for (size_t slash; (slash = rest.find('/')) != std::string::npos; rest.erase(0, slash + 1)) {
    std::string part = rest.substr(0, slash);
    if (part.empty() || part == ".") continue;
    std::optional<std::string> found = FindNameIgnoringCase(at, part);
    if (!found) return std::nullopt;
    at += *found + "/";
  }
  std::optional<std::string> name = Find(at, rest);
  if (!name) return std::nullopt;
  return at + *name;
}

std::optional<std::string> DirectoryNames::Find(const std::string& dir, const std::string& name) {
  auto it = listings_.find(dir);
  if (it == listings_.end()) {
    std::unordered_map<std::string, std::string> names;
    std::vector<std::string> links;
    // Of names that differ only in letter case, emplace keeps the first one listed.
    for (const std::string& n : SearchDirectory(dir, "*", &links)) names.emplace(UpperAscii(n), n);
    // Stored as directory plus name, the same form in which RealOfFile looks a path up.
    for (const std::string& n : links) maybeLinks_.insert(dir + n);
    it = listings_.emplace(dir, std::move(names)).first;
  }
  auto found = it->second.find(UpperAscii(name));
  if (found == it->second.end()) return std::nullopt;
  return found->second;
}

namespace {

/// `text` begins with the directory `dir` and goes on below it, letter
/// case ignored ("" is the root, holding every absolute path).
bool IsBelow(const std::string& text, const std::string& dir) {
  return text.size() > dir.size() && text[dir.size()] == '/' && StartsWithIgnoringCase(text, dir);
}

}  // namespace

std::optional<std::string> DirectoryNames::RealOf(const std::string& path) {
  auto known = real_.find(path);
  if (known != real_.end()) return known->second;
  std::optional<std::string> real;
  char buffer[PATH_MAX];
  if (::realpath(path.empty() ? "." : path.c_str(), buffer) != nullptr) {
    real = buffer;
    // The root becomes "", so that adding "/" and a name never doubles the slash and IsBelow holds
    // for every absolute path.
    if (*real == "/") real->clear();
  }
  // Failures are remembered too, so a path that could not be resolved stays that way.
  real_.emplace(path, real);
  return real;
}

std::optional<std::string> DirectoryNames::RealOfFile(const std::string& path) {
  // The file's directory once; the file itself only when it is a link.  A
  // file its directory's listing typed as a regular file is none.
  std::string dir, name;
  SplitPath(path, dir, name);
  // lstat is spared when the directory has been listed and the listing did not mark this path as a
  // possible link.
  if (listings_.find(dir) == listings_.end() || maybeLinks_.count(path) != 0) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    if (S_ISLNK(st.st_mode)) return RealOf(path);
  }
  std::optional<std::string> real = RealOf(dir);
  if (!real) return real;
  return *real + "/" + name;
}

void DirectoryNames::Confine(const std::vector<std::string>& roots) {
  roots_.clear();
  for (const std::string& r : roots) AddRoot(r);
}

void DirectoryNames::AddRoot(const std::string& dir) {
  std::string disk = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  std::optional<std::string> real = RealOf(disk);
  // A directory that cannot be resolved is left out silently, and one already present under
  // another spelling is not added twice. The order of adding is the order in which Locate tries
  // them.
  if (!real) return;
  for (const Root& r : roots_) {
    if (r.real == *real) return;
  }
  roots_.push_back(Root{disk, *real});
}

// The reference points into `roots_`, so it must not be kept across Confine or AddRoot. An empty
// text means no root, or the root of the disk.
const std::string& DirectoryNames::FirstRoot() const {
  static const std::string kNone;
  return roots_.empty() ? kNone : roots_.front().real;
}

bool DirectoryNames::InsideARoot(const std::string& real) const {
  for (const Root& r : roots_) {
    if (IsBelow(real, r.real)) return true;
  }
  return false;
}

std::optional<std::string> DirectoryNames::Below(const Root& root, const std::string& folded) {
  if (!IsBelow(folded, root.real)) return std::nullopt;
  // The length of the real root is cut off together with its slash, and the search restarts from
  // the root's path as given.
  return Resolve(root.disk, folded.substr(root.real.size() + 1));
}

// With root /app and a program in /app/prg, ..\DATA\X.DBF folds to /app/DATA/X.DBF and is looked
// up below /app. If it is not there, the start /app folds to /DATA/X.DBF, which lies in no root
// and is passed over, so the answer is Missing.
DirectoryNames::Located DirectoryNames::Locate(const std::string& fromDir, std::string_view written) {
  Located result;
  DosName name = ReadDosName(written);
  if (name.parts.empty()) return result;
  std::string joined = name.Joined();
  // The name's own start (the root of the disk, or its program's
  // directory), then for a relative name each root.
  std::vector<std::string> starts;
  size_t ownStarts = 0;
  if (name.absolute) {
    starts.emplace_back();
    ownStarts = 1;
  } else {
    // When the program's directory cannot be resolved, `ownStarts` stays 0 and only the roots are
    // tried.
    if (std::optional<std::string> from = RealOf(fromDir)) {
      starts.push_back(*from);
      ownStarts = 1;
    }
    for (const Root& r : roots_) starts.push_back(r.real);
  }
  bool inside = false;
  for (size_t s = 0; s < starts.size(); ++s) {
    std::optional<std::string> folded = FoldPath(starts[s] + "/" + joined);
    bool here = false;
    for (const Root& r : roots_) {
      if (!folded || !IsBelow(*folded, r.real)) continue;
      here = inside = true;
      std::optional<std::string> path = Below(r, *folded);
      // Not there by this root; another root that also holds the folded path may still have it.
      if (!path) continue;
      // A link that leads out is no file of the application.
      std::optional<std::string> real = RealOfFile(*path);
      if (!real || !InsideARoot(*real)) {
        result.where = Where::Outside;
        result.leadsTo = real ? *real : *folded;
        return result;
      }
      result.where = Where::Found;
      result.path = *path;
      return result;
    }
    if (s < ownStarts && !here) {
      // The name itself leads out: the roots are not tried for it.
      result.where = Where::Outside;
      result.leadsTo = folded ? *folded : "/" + joined;
      return result;
    }
  }
  // Missing means that some start led into a root but no file was there.
  result.where = inside ? Where::Missing : Where::Outside;
  return result;
}

// The result is relative to the first root and empty for that root itself; a directory that cannot
// be resolved is returned as it came.
std::string DirectoryNames::DirectoryShown(const std::string& path) {
  if (roots_.empty()) return {};
  const Root& first = roots_.front();
  std::string dir, name;
  SplitPath(path, dir, name);
  if (dir.compare(0, first.disk.size(), first.disk) == 0) return dir.substr(first.disk.size());
  std::optional<std::string> real = RealOf(dir);
  if (!real) return dir;
  std::string relative = RelativeTo(*real, first.real);
  // RelativeTo ends in a slash when it only climbs, so one is added just where it lacks.
  return relative.empty() || relative.back() == '/' ? relative : relative + "/";
}

}  // namespace vexo
