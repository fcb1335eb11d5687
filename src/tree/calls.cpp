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

size_t NameHash::operator()(std::string_view s) const {
  // FNV-1a over the upper-case bytes.
  uint64_t h = 14695981039346656037ull;
  for (char c : s) {
    h ^= static_cast<unsigned char>(UpperChar(c));
    h *= 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

// ---- CallList ---------------------------------------------------------------

uint32_t CallList::IdOf(std::string_view name) const {
  auto it = ids_.find(name);
  return it == ids_.end() ? kNoName : it->second;
}

uint32_t CallList::Intern(std::string_view name) {
  auto it = ids_.find(name);
  if (it != ids_.end()) return it->second;
  if (ids_.size() >= kNoName - 1) throw std::bad_alloc();
  const auto id = static_cast<uint32_t>(ids_.size());
  ids_.emplace(std::string(name), id);
  asProgram_.push_back(id);
  firstByProc_.push_back(kNoName);
  firstByFile_.push_back(kNoName);
  if (!HasPoint(name)) {
    const uint32_t program = Intern(std::string(name) + ".prg");
    asProgram_[id] = program;
  }
  return id;
}

void CallList::IndexCallee(size_t i) {
  auto [it, fresh] = inRun_.try_emplace(RunKey(runOf_[i], calleeOf_[i]), InRun{i, 0});
  InRun& in = it->second;
  ++in.count;
  if (in.last < i) in.last = i;
}

void CallList::UnindexCallee(size_t i) {
  auto it = inRun_.find(RunKey(runOf_[i], calleeOf_[i]));
  if (it == inRun_.end()) return;
  InRun& in = it->second;
  if (--in.count == 0) {
    inRun_.erase(it);
    return;
  }
  if (in.last != i) return;
  // The callee's last call in the run before this one.  (The run's records
  // change their callees in order, the first first: a later call of the
  // same callee is seldom left behind.)
  for (size_t k = i; k-- > runStart_[runOf_[i]];) {
    if (calleeOf_[k] == calleeOf_[i]) {
      in.last = k;
      return;
    }
  }
}

size_t CallList::Append(CallRecord record) {
  const uint32_t proc = Intern(record.proc);
  const uint32_t file = Intern(record.file);
  const uint32_t callee = Intern(record.callee);
  return Append(std::move(record), proc, file, callee);
}

size_t CallList::Append(CallRecord record, uint32_t proc, uint32_t file, uint32_t callee) {
  size_t i = records_.size();
  if (i >= std::numeric_limits<uint32_t>::max() - 1) throw std::bad_alloc();
  record.number = static_cast<uint32_t>(i);
  records_.push_back(std::move(record));
  if (firstByProc_[proc] == kNoName) firstByProc_[proc] = static_cast<uint32_t>(i);
  if (firstByFile_[file] == kNoName) firstByFile_[file] = static_cast<uint32_t>(i);
  if (i == 0 || fileOf_.back() != file) runStart_.push_back(i);
  fileOf_.push_back(file);
  calleeOf_.push_back(callee);
  runOf_.push_back(runStart_.size() - 1);
  IndexCallee(i);
  return i;
}

void CallList::SetCallee(size_t i, std::string callee) {
  if (records_[i].callee == callee) return;
  const uint32_t id = Intern(callee);
  SetCallee(i, std::move(callee), id);
}

void CallList::SetCallee(size_t i, std::string callee, uint32_t id) {
  if (records_[i].callee == callee) return;
  UnindexCallee(i);
  calleeOf_[i] = id;
  records_[i].callee = std::move(callee);
  IndexCallee(i);
}

std::optional<size_t> CallList::FindCallByName(std::string_view name) const {
  const uint32_t id = IdOf(name);
  if (id != kNoName) return FirstOfName(id);
  // A name never met: its program name may have been.
  if (HasPoint(name)) return std::nullopt;
  return FindCallByProc(std::string(name) + ".prg");
}

std::optional<size_t> CallList::FirstOfName(uint32_t id) const {
  std::optional<size_t> found = FirstOfProc(id);
  if (asProgram_[id] != id) {
    std::optional<size_t> asProgram = FirstOfProc(asProgram_[id]);
    if (asProgram && (!found || *asProgram < *found)) found = asProgram;
  }
  return found;
}

std::optional<size_t> CallList::FindCallByNumber(uint32_t number) const {
  if (number < records_.size() && records_[number].number == number) return number;
  return std::nullopt;
}

bool CallList::IsRecordedCall(std::string_view file, std::string_view proc, const std::string* name) const {
  const uint32_t procId = IdOf(proc);
  if (!name) return FirstOfProc(procId).has_value();
  const uint32_t fileId = IdOf(file);
  const uint32_t callee = IdOf(*name);
  if (fileId == kNoName || callee == kNoName) return false;  // no record stands in it, or calls it
  return IsRecordedCall(fileId, procId, callee);
}

bool CallList::IsRecordedCall(uint32_t file, uint32_t proc, uint32_t callee) const {
  std::optional<size_t> r = FirstOfProc(proc);
  if (!r) return false;
  if (callee == kNoName) return true;
  // The records from r onwards that stand in the same file are the rest of
  // r's run; one of them calls the name when the last such call is at r or
  // behind it.
  if (fileOf_[*r] != file) return false;
  auto it = inRun_.find(RunKey(runOf_[*r], callee));
  return it != inRun_.end() && it->second.last >= *r;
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
