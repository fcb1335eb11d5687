/*
 * Matches names against wildcards, splits paths and names, and finds names on disk whatever their
 * letter case. Resolve walks the directory parts of a path through FindNameIgnoringCase, which
 * goes to the disk each time, then hands the last part to Find. Find answers from a listing read
 * at a directory's first lookup and kept, so files added later are not seen by the same object.
 */
#include "platform/dos_names.h"

#include "platform/files.h"

namespace vexo {

namespace {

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
      // Let the last '*' take one more character and retry: "A*BC" on "ABBC" fails at the second
      // B, restarts from mark 2 and matches.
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

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  size_t pdot = pattern.rfind('.');
  if (pdot == std::string_view::npos) return MatchPart(pattern, name);
  size_t ndot = name.rfind('.');
  std::string_view base = ndot == std::string_view::npos ? name : name.substr(0, ndot);
  // No point gives an empty extension, which the "*" of "*.*" still matches.
  std::string_view ext = ndot == std::string_view::npos ? std::string_view() : name.substr(ndot + 1);
  return MatchPart(pattern.substr(0, pdot), base) && MatchPart(pattern.substr(pdot + 1), ext);
}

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
  // A leading point starts no extension: ".abc" is all base.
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
  e.name = UpperAscii(diskName);
  SplitName(e.name, e.base, e.extension);
  return e;
}

std::optional<std::string> DirectoryNames::Resolve(const std::string& dir, const std::string& relative) {
  std::string at = dir;
  std::string rest = relative;
  for (size_t slash; (slash = rest.find('/')) != std::string::npos; rest.erase(0, slash + 1)) {
    std::string part = rest.substr(0, slash);
    if (part.empty() || part == ".") continue;
    std::optional<std::string> found = FindNameIgnoringCase(at, part);
    if (!found) return std::nullopt;
    // The '/' is needed because lookups join directory and name directly.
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
    // Names arrive sorted and emplace keeps the first, so of "README" and "Readme" the listing
    // holds "README", whichever was asked for.
    for (const std::string& n : SearchDirectory(dir, "*")) names.emplace(UpperAscii(n), n);
    it = listings_.emplace(dir, std::move(names)).first;
  }
  auto found = it->second.find(UpperAscii(name));
  if (found == it->second.end()) return std::nullopt;
  return found->second;
}

}  // namespace vexo
