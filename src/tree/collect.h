// Call collection for the tree chart: every program file reachable from the
// main program is read once, and each call, procedure heading and form
// reference found becomes a CallRecord of the one ordered CallList.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vexo {

struct RunContext;
class InputFile;

enum class CallKind : uint16_t {
  Do = 0,         // DO name, ON ... DO name
  Run = 1,        // RUN name, ! name
  Format = 2,     // SET FORMAT TO name
  Report = 3,     // REPORT FORM name
  Label = 4,      // LABEL FORM name
  Procedure = 5,  // PROCEDURE name (a heading)
  Macro = 6,      // DO &name
  External = 9,   // a DO whose target is known nowhere
};

enum class CallOrigin : uint16_t {
  Disk = 0,  // the called name was found as a file during collection
  Call = 1,
  Library = 5,
  OnKey = 20,
  OnSelection = 21,
  OnPage = 22,
  OnError = 23,
  OnReadError = 24,
};

inline bool IsOnOrigin(CallOrigin o) { return static_cast<uint16_t>(o) >= 20 && static_cast<uint16_t>(o) <= 24; }

struct CallRecord {
  CallKind kind = CallKind::Do;
  CallOrigin origin = CallOrigin::Call;
  std::string file;                     // the file the call stands in, upper case
  std::string proc;                     // the procedure (or the file itself) making the call
  std::string callee;                   // the called name
  std::optional<std::string> procFile;  // the procedure file active at the call
  /// Order of creation; equals the record's position in the list.
  uint32_t number = 0;
};

/// True when an ASCII case-insensitive comparison finds the texts equal.
bool SameName(std::string_view a, std::string_view b);
/// True when the name holds a point.
inline bool HasPoint(std::string_view name) { return name.find('.') != std::string_view::npos; }

/// Hashing and comparing names without regard to letter case, so that a
/// map keyed by names can be asked with any text.
struct NameHash {
  using is_transparent = void;
  // Not noexcept: the standard library's maps then keep each key's hash
  // beside it, and a lookup hashes the asked name only.
  size_t operator()(std::string_view s) const;
};
struct NameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return SameName(a, b); }
};
template <typename T>
using NameMap = std::unordered_map<std::string, T, NameHash, NameEqual>;

/// The records in order of creation, with indexes that give the same
/// answers as searching the list from its head.  Each name the list meets
/// gets an id, letter case ignored: the run looks its records up by ids,
/// with no name hashed again.
/// For each run of same-file records and each callee in it: the callee's
/// last position in the run and how many of the run's records call it.  An
/// open-addressed table (linear probing, 16 bytes a pair), for the lookup
/// every call statement of the collection makes.
class RunCallees {
 public:
  struct Entry {
    uint32_t last;
    uint32_t count;
  };
  /// The pair's entry, or null.
  Entry* Find(uint64_t key);
  const Entry* Find(uint64_t key) const;
  /// The pair's entry, made (count 0, last `last`) when it is new.
  Entry& Insert(uint64_t key, uint32_t last);
  void Erase(uint64_t key);

 private:
  struct Slot {
    uint64_t key;
    Entry entry;
  };
  static constexpr uint64_t kEmpty = UINT64_MAX;
  size_t Home(uint64_t key) const;
  size_t SlotOf(uint64_t key) const;
  void Grow();
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

/// The ids of names, letter case ignored: an open-addressed table of the
/// names' hashes and ids (linear probing), the names themselves by id.
class NameIds {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  /// The name's id, or kNone.
  uint32_t Find(std::string_view name) const;
  /// Gives the name the next id (it must be new); returns it.
  uint32_t Add(std::string_view name);
  size_t size() const { return names_.size(); }

 private:
  struct Slot {
    uint64_t hash;
    uint32_t id;
  };
  size_t SlotOf(std::string_view name, uint64_t hash) const;
  void Grow();
  std::vector<Slot> slots_;
  std::vector<std::string> names_;
};

class CallList {
 public:
  static constexpr uint32_t kNoName = UINT32_MAX;

  size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  const CallRecord& operator[](size_t i) const { return records_[i]; }

  /// The id of a name, case ignored; kNoName when the list never met it.
  uint32_t IdOf(std::string_view name) const;
  /// The id of a name, given one when it is new.
  uint32_t Intern(std::string_view name);
  /// The id of the name with ".prg" added when it has no point; its own id
  /// when it has one.
  uint32_t AsProgram(uint32_t id) const { return asProgram_[id]; }
  uint32_t CalleeId(size_t i) const { return calleeOf_[i]; }
  /// The number of ids given.
  size_t Names() const { return asProgram_.size(); }

  /// Appends a record; its number becomes its position.  Returns the position.
  size_t Append(CallRecord record);
  /// The same, with the ids of its proc, file and callee known.
  size_t Append(CallRecord record, uint32_t proc, uint32_t file, uint32_t callee);
  void SetCallee(size_t i, std::string callee);
  /// The same, with the new callee's id known.
  void SetCallee(size_t i, std::string callee, uint32_t id);
  void SetKind(size_t i, CallKind kind) { records_[i].kind = kind; }
  void SetOrigin(size_t i, CallOrigin origin) { records_[i].origin = origin; }

  /// The first record whose proc equals the name, case ignored.
  std::optional<size_t> FindCallByProc(std::string_view name) const { return FirstOfProc(IdOf(name)); }
  std::optional<size_t> FirstOfProc(uint32_t id) const { return First(firstByProc_, id); }
  /// The first record whose file equals the name, case ignored.
  std::optional<size_t> FindCallByFile(std::string_view name) const { return FirstOfFile(IdOf(name)); }
  std::optional<size_t> FirstOfFile(uint32_t id) const { return First(firstByFile_, id); }
  /// The first record whose proc equals the name, or the name with ".prg"
  /// added when it has no point.
  std::optional<size_t> FindCallByName(std::string_view name) const;
  std::optional<size_t> FirstOfName(uint32_t id) const;
  /// The position of the record with this number.
  std::optional<size_t> FindCallByNumber(uint32_t number) const;
  /// True when the first record of `proc` exists and, with no name given,
  /// always; with a name, when that record or one after it within the same
  /// run of records of `file` calls the name.
  bool IsRecordedCall(std::string_view file, std::string_view proc, const std::string* name) const;
  /// The same by ids; `callee` kNoName when no name is given.
  bool IsRecordedCall(uint32_t file, uint32_t proc, uint32_t callee) const;

 private:
  static std::optional<size_t> First(const std::vector<uint32_t>& first, uint32_t id) {
    if (id == kNoName || first[id] == kNoName) return std::nullopt;
    return first[id];
  }
  /// The key of a callee in a run of same-file records.
  static uint64_t RunKey(size_t run, uint32_t callee) { return (static_cast<uint64_t>(run) << 32) | callee; }
  void IndexCallee(size_t i);
  void UnindexCallee(size_t i);

  std::deque<CallRecord> records_;
  NameIds ids_;
  /// By id: AsProgram's answer, and the first record of that proc and file.
  std::vector<uint32_t> asProgram_, firstByProc_, firstByFile_;
  /// By record: the ids of its file and callee, and its run of same-file
  /// records.
  std::vector<uint32_t> fileOf_, calleeOf_;
  std::vector<size_t> runOf_;
  /// By run: its first record.
  std::vector<size_t> runStart_;
  /// For each run and callee, the callee's last position within the run
  /// and how many of its records call it.
  RunCallees inRun_;
};

/// Finds called programs and procedure files on disk relative to the main
/// program's directory, each part of a name without regard to letter case
/// (the exact name first, else the first in byte order).  Directory listings
/// and whether a file opens are kept for the run.
class DiskNames {
 public:
  explicit DiskNames(std::string baseDir = "") : base_(std::move(baseDir)) {}
  const std::string& BaseDir() const { return base_; }
  /// The path of the name as it stands on disk; none when a part of it is
  /// not there.  Both '/' and '\' separate the parts of a name.
  std::optional<std::string> Resolve(std::string_view name);
  /// Opens the named file as text; null when it cannot be opened.
  std::unique_ptr<InputFile> Open(std::string_view name);
  /// True when the named file can be opened for reading.
  bool CanOpen(std::string_view name);

 private:
  struct ExactHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
  };
  struct Listing {
    bool listed = false;  // when the directory cannot be listed, names are taken as given
    std::unordered_set<std::string, ExactHash, std::equal_to<>> names;
    /// For each name without regard to case, the first in byte order.
    NameMap<std::string> first;
  };
  /// The entry of `dir` for a name: the name itself when it is there, else
  /// the first that differs only in letter case.
  std::optional<std::string> Entry(const std::string& dir, std::string_view name);
  const Listing& ListingOf(const std::string& dir);

  std::string base_;
  std::unordered_map<std::string, Listing> listings_;
  std::unordered_map<std::string, bool> openable_;
};

/// The state of one collection: the list, the procedure files still to be
/// read, and the run counters.
struct TreeCollection {
  explicit TreeCollection(std::string baseDir = "") : disk(std::move(baseDir)) {}

  CallList calls;
  /// The procedure file named by the last SET PROCEDURE TO read; carries
  /// over from file to file.
  std::string ProcFileName;
  /// Procedure files still to be read, the last pushed on top.
  std::vector<std::string> ProcFileStack;
  std::string CurrentProc;
  CallOrigin CurrentOrigin = CallOrigin::Call;
  int CallsProcessed = 1;
  DiskNames disk;
  /// Files read before that made no record and named no procedure file:
  /// reading them again gives nothing, so only their last line number is
  /// shown.  Keyed by file name.
  std::unordered_map<std::string, int> barrenFiles;

  /// Called before a record or a procedure-file entry is allocated (tests
  /// make it throw std::bad_alloc).
  std::function<void(bool procFileEntry)> allocationHook;
};

/// The whole collection from the main program (its name without directory;
/// the directory is the collection's base).  False, after "No calls for"
/// on the console, when the main program yields no record.
bool CollectProgramTree(RunContext& rc, TreeCollection& tc, const std::string& mainName);
/// Reads one program file, appending its records.  Files that cannot be
/// opened are passed over.
void CollectCalls(RunContext& rc, TreeCollection& tc, const std::string& name);
/// Marks kind-0 records whose target is known nowhere as External, and gives
/// ".PRG" to callees that name a program file read.
void MarkExternalCalls(CallList& calls);

}  // namespace vexo
