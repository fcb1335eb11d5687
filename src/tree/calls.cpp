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

// Must agree with NameHash: names equal here have to hash alike, so both fold case through
// UpperChar.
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

// ---- NameIds ----------------------------------------------------------------

size_t NameIds::SlotOf(std::string_view name, uint64_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.id == kNone || (s.hash == hash && SameName(names_[s.id], name))) return i;
  }
}

uint32_t NameIds::Find(std::string_view name) const {
  if (slots_.empty()) return kNone;
  return slots_[SlotOf(name, NameHash{}(name))].id;
}

void NameIds::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{0, kNone});
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.id == kNone) continue;
    size_t i = static_cast<size_t>(s.hash) & mask;
    while (slots_[i].id != kNone) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

uint32_t NameIds::Add(std::string_view name) {
  // At most half the slots are used: the probes stay short.
  if ((names_.size() + 1) * 2 > slots_.size()) Grow();
  const uint64_t hash = NameHash{}(name);
  const size_t i = SlotOf(name, hash);
  const auto id = static_cast<uint32_t>(names_.size());
  names_.emplace_back(name);
  slots_[i] = Slot{hash, id};
  return id;
}

// ---- RunCallees -------------------------------------------------------------

size_t RunCallees::Home(uint64_t key) const {
  // The bits of the run and the callee mixed (a multiply and a shift).
  key ^= key >> 29;
  key *= 0xbf58476d1ce4e5b9ull;
  key ^= key >> 32;
  return static_cast<size_t>(key) & (slots_.size() - 1);
}

size_t RunCallees::SlotOf(uint64_t key) const {
  if (slots_.empty()) return SIZE_MAX;
  const size_t mask = slots_.size() - 1;
  for (size_t i = Home(key);; i = (i + 1) & mask) {
    if (slots_[i].key == key) return i;
    if (slots_[i].key == kEmpty) return SIZE_MAX;
  }
}

RunCallees::Entry* RunCallees::Find(uint64_t key) {
  const size_t i = SlotOf(key);
  return i == SIZE_MAX ? nullptr : &slots_[i].entry;
}

const RunCallees::Entry* RunCallees::Find(uint64_t key) const {
  const size_t i = SlotOf(key);
  return i == SIZE_MAX ? nullptr : &slots_[i].entry;
}

void RunCallees::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{kEmpty, Entry{0, 0}});
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.key == kEmpty) continue;
    size_t i = Home(s.key);
    while (slots_[i].key != kEmpty) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

RunCallees::Entry& RunCallees::Insert(uint64_t key, uint32_t last) {
  // At most half the slots are used: the probes stay short.
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t i = Home(key);
  for (; slots_[i].key != kEmpty; i = (i + 1) & mask) {
    if (slots_[i].key == key) return slots_[i].entry;
  }
  slots_[i] = Slot{key, Entry{last, 0}};
  ++used_;
  return slots_[i].entry;
}

void RunCallees::Erase(uint64_t key) {
  size_t i = SlotOf(key);
  if (i == SIZE_MAX) return;
  // The entries behind it that it kept from their home move up into the
  // hole, so that no probe stops short of them.
  const size_t mask = slots_.size() - 1;
  for (size_t j = (i + 1) & mask; slots_[j].key != kEmpty; j = (j + 1) & mask) {
    const size_t home = Home(slots_[j].key);
    const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (between) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i].key = kEmpty;
  --used_;
}

// ---- CallList ---------------------------------------------------------------

uint32_t CallList::IdOf(std::string_view name) const { return ids_.Find(name); }

uint32_t CallList::Intern(std::string_view name) {
  if (const uint32_t known = ids_.Find(name); known != kNoName) return known;
  if (ids_.size() >= kNoName - 1) throw std::bad_alloc();
  const uint32_t id = ids_.Add(name);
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
  RunCallees::Entry& in = inRun_.Insert(RunKey(runOf_[i], calleeOf_[i]), static_cast<uint32_t>(i));
  ++in.count;
  if (in.last < i) in.last = static_cast<uint32_t>(i);
}

void CallList::UnindexCallee(size_t i) {
  const uint64_t key = RunKey(runOf_[i], calleeOf_[i]);
  RunCallees::Entry* found = inRun_.Find(key);
  if (!found) return;
  RunCallees::Entry& in = *found;
  if (--in.count == 0) {
    inRun_.Erase(key);
    return;
  }
  if (in.last != i) return;
  // The callee's last call in the run before this one.  (The run's records
  // change their callees in order, the first first: a later call of the
  // same callee is seldom left behind.)
  for (size_t k = i; k-- > runStart_[runOf_[i]];) {
    if (calleeOf_[k] == calleeOf_[i]) {
      in.last = static_cast<uint32_t>(k);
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
  // A record's number is its position, so no search is needed.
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
  const RunCallees::Entry* in = inRun_.Find(RunKey(runOf_[*r], callee));
  return in && in->last >= *r;
}

// ---- DiskNames --------------------------------------------------------------

const DiskNames::Listing& DiskNames::ListingOf(const std::string& dir) {
  // Each directory is read once and its listing kept, also when it could not be opened. Files that
  // appear or vanish afterwards are not noticed.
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
    // Of names differing only in letter case the lowest by bytes is kept, "MENU.PRG" before
    // "Menu.prg", so the choice does not hang on the order readdir gives.
    if (!fresh && name < pos->second) pos->second = name;
    listing.names.insert(std::move(name));
  }
  return listings_.emplace(dir, std::move(listing)).first->second;
}

std::optional<std::string> DiskNames::Entry(const std::string& dir, std::string_view name) {
  const Listing& listing = ListingOf(dir);
  // A directory that cannot be listed proves nothing about its files, so the name passes as
  // written and opening it decides.
  if (!listing.listed) return std::string(name);
  auto it = listing.first.find(name);
  if (it == listing.first.end()) return std::nullopt;  // not there in any letter case
  // An entry spelled exactly as asked is preferred to the lowest spelling.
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
  // Only a remembered failure saves the attempt; a file known to open must be opened again, as the
  // caller needs an InputFile of its own.
  if (known != openable_.end() && !known->second) return nullptr;
  std::unique_ptr<InputFile> in = InputFile::Open(*path, InputFile::Mode::Text);
  openable_[*path] = in != nullptr;
  return in;
}

bool DiskNames::CanOpen(std::string_view name) {
  std::optional<std::string> path = Resolve(name);
  if (!path) return false;
  // Answers are kept by resolved path and shared with Open, so different spellings of one file
  // cost a single trial. Here both outcomes are reused, because no file is handed back.
  auto known = openable_.find(*path);
  if (known != openable_.end()) return known->second;
  bool opens = InputFile::Open(*path, InputFile::Mode::Text) != nullptr;
  openable_[*path] = opens;
  return opens;
}

}  // namespace vexo
