// The call list and its indexes, and the disk lookups of called programs.
#include <dirent.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "platform/brk.h"
#include "platform/files.h"
#include "tree/collect.h"

namespace vexo {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

size_t NameHash::operator()(std::string_view s) const noexcept {
  // FNV-1a over the upper-case bytes.
  uint64_t h = 14695981039346656037ull;
  for (char c : s) {
    h ^= static_cast<unsigned char>(UpperChar(c));
    h *= 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

// ---- CallList ---------------------------------------------------------------

void CallList::IndexCallee(size_t i) {
  NameMap<std::vector<size_t>>& run = calleesInRun_[runOf_[i]];
  auto it = run.find(records_[i].callee);
  if (it == run.end()) it = run.emplace(records_[i].callee, std::vector<size_t>()).first;
  std::vector<size_t>& at = it->second;
  at.insert(std::lower_bound(at.begin(), at.end(), i), i);
}

void CallList::UnindexCallee(size_t i) {
  NameMap<std::vector<size_t>>& run = calleesInRun_[runOf_[i]];
  auto it = run.find(records_[i].callee);
  if (it == run.end()) return;
  std::vector<size_t>& at = it->second;
  auto pos = std::lower_bound(at.begin(), at.end(), i);
  if (pos != at.end() && *pos == i) at.erase(pos);
  if (at.empty()) run.erase(it);
}

size_t CallList::Append(CallRecord record) {
  size_t i = records_.size();
  if (i >= std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  record.number = static_cast<uint32_t>(i);
  records_.push_back(std::move(record));
  const CallRecord& r = records_.back();
  if (firstByProc_.find(r.proc) == firstByProc_.end()) firstByProc_.emplace(r.proc, i);
  if (firstByFile_.find(r.file) == firstByFile_.end()) firstByFile_.emplace(r.file, i);
  if (i == 0 || !SameName(records_[i - 1].file, r.file)) calleesInRun_.emplace_back();
  runOf_.push_back(calleesInRun_.size() - 1);
  IndexCallee(i);
  return i;
}

void CallList::SetCallee(size_t i, std::string callee) {
  if (records_[i].callee == callee) return;
  UnindexCallee(i);
  records_[i].callee = std::move(callee);
  IndexCallee(i);
}

std::optional<size_t> CallList::FindCallByProc(std::string_view name) const {
  auto it = firstByProc_.find(name);
  if (it == firstByProc_.end()) return std::nullopt;
  return it->second;
}

std::optional<size_t> CallList::FindCallByFile(std::string_view name) const {
  auto it = firstByFile_.find(name);
  if (it == firstByFile_.end()) return std::nullopt;
  return it->second;
}

std::optional<size_t> CallList::FindCallByName(std::string_view name) const {
  std::optional<size_t> found = FindCallByProc(name);
  if (!HasPoint(name)) {
    std::optional<size_t> asProgram = FindCallByProc(std::string(name) + ".prg");
    if (asProgram && (!found || *asProgram < *found)) found = asProgram;
  }
  return found;
}

std::optional<size_t> CallList::FindCallByNumber(uint32_t number) const {
  if (number < records_.size() && records_[number].number == number) return number;
  return std::nullopt;
}

bool CallList::IsRecordedCall(std::string_view file, std::string_view proc, const std::string* name) const {
  std::optional<size_t> r = FindCallByProc(proc);
  if (!r) return false;
  if (!name) return true;
  // The records from r onwards that stand in the same file are the rest of
  // r's run; one of them calls the name when the last such call is at r or
  // behind it.
  if (!SameName(records_[*r].file, file)) return false;
  const NameMap<std::vector<size_t>>& run = calleesInRun_[runOf_[*r]];
  auto it = run.find(*name);
  return it != run.end() && it->second.back() >= *r;
}

// ---- DiskNames --------------------------------------------------------------

const DiskNames::Listing& DiskNames::ListingOf(const std::string& dir) {
  auto known = listings_.find(dir);
  if (known != listings_.end()) return known->second;
  Listing listing;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), ::closedir);
  listing.listed = d != nullptr;
  while (d) {
    dirent* e = ::readdir(d.get());
    if (!e) break;
    PollBreak();
    std::string name = e->d_name;
    auto [pos, fresh] = listing.first.emplace(name, name);
    if (!fresh && name < pos->second) pos->second = name;
    listing.names.insert(std::move(name));
  }
  return listings_.emplace(dir, std::move(listing)).first->second;
}

std::optional<std::string> DiskNames::Entry(const std::string& dir, std::string_view name) {
  const Listing& listing = ListingOf(dir);
  if (!listing.listed) return std::string(name);
  auto it = listing.first.find(name);
  if (it == listing.first.end()) return std::nullopt;  // not there in any letter case
  if (listing.names.find(name) != listing.names.end()) return std::string(name);
  return it->second;
}

std::optional<std::string> DiskNames::Resolve(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') == std::string_view::npos) {
    // A name of the directory itself, as FindNameIgnoringCase finds it.
    if (std::optional<std::string> entry = Entry(base_, name)) return base_ + *entry;
    if (name.find_first_of("\\:") == std::string_view::npos) return std::nullopt;
  }
  // The parts as DOS reads them (a drive letter dropped), from the base.
  std::string path = base_;
  bool any = false;
  for (const std::string& part : ReadDosName(name).parts) {
    if (any) path += '/';
    // `path` is the directory of this part, ending in '/' (or empty).
    std::optional<std::string> entry = Entry(path, part);
    if (!entry) return std::nullopt;
    path += *entry;
    any = true;
  }
  if (!any) return std::nullopt;
  return path;
}

std::unique_ptr<InputFile> DiskNames::Open(std::string_view name) {
  std::optional<std::string> path = Resolve(name);
  if (!path) return nullptr;
  auto known = openable_.find(*path);
  if (known != openable_.end() && !known->second) return nullptr;
  std::unique_ptr<InputFile> in = InputFile::Open(*path, InputFile::Mode::Text);
  openable_[*path] = in != nullptr;
  return in;
}

bool DiskNames::CanOpen(std::string_view name) {
  std::optional<std::string> path = Resolve(name);
  if (!path) return false;
  auto known = openable_.find(*path);
  if (known != openable_.end()) return known->second;
  bool opens = InputFile::Open(*path, InputFile::Mode::Text) != nullptr;
  openable_[*path] = opens;
  return opens;
}

}  // namespace vexo
