// The names of the application model: every variable and field a program
// line names, with its kind of use, and the rule that ties a name to a
// field of a database.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexo {

struct Configuration;
struct Model;
struct DataModel;
class StatementTokens;
class StatementPlaces;

enum class UseKind : uint8_t { Declared, Assigned, Read, Passed, Released };
const char* UseKindName(UseKind kind);

/// What a name stands for where it is used.
enum class NameClass : uint8_t { Variable, Field, FieldOrVariable };

/// How a declaration declares a name.
enum class Declaration : uint8_t { None, Public, Private, Local, Static, Memvar, Field, Parameter };
/// "public", "private", ... "parameter"; empty for None.
std::string_view DeclarationName(Declaration declaration);

/// One name of the model in capitals, held once however often it is used.
struct InternedName {
  std::string text;
  uint32_t id = 0;  // its place in the NameTable
  /// Whether it is a word of the dialect (1, 0), or -1 when not yet asked.
  mutable int8_t keyword = -1;
};

/// A name of a NameTable, as small as a pointer; it reads as its text.  The
/// default one is the empty name.
class NameRef {
 public:
  NameRef() = default;
  explicit NameRef(const InternedName* name) : name_(name) {}
  const std::string& text() const;
  operator const std::string&() const { return text(); }  // NOLINT: reads as its text
  bool empty() const { return name_ == nullptr; }
  /// Its id in the table; meaningless for the empty name.
  uint32_t id() const { return name_ ? name_->id : 0; }
  const InternedName* entry() const { return name_; }
  bool operator==(NameRef other) const { return name_ == other.name_; }
  bool operator!=(NameRef other) const { return name_ != other.name_; }

 private:
  const InternedName* name_ = nullptr;
};

/// The names of a model, each held once in capitals.  Not copied: the
/// uses point into it.
class NameTable {
 public:
  NameTable() = default;
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;
  NameTable(NameTable&&) = default;
  NameTable& operator=(NameTable&&) = default;

  /// The name `word` in capitals, added when new; the empty name for an
  /// empty word.
  NameRef Intern(std::string_view word);
  /// The name `word` in capitals when the table has it, else the empty name.
  NameRef Find(std::string_view word);
  size_t size() const { return names_.size(); }
  const InternedName& operator[](size_t id) const { return *byId_[id]; }
  /// Whether `name` is a word of the dialect of `cfg`, asked once a name.
  bool IsKeyword(NameRef name, const Configuration& cfg) {
    if (name.empty()) return false;
    if (keywordsOf_ == &cfg && name.entry()->keyword >= 0) return name.entry()->keyword == 1;
    return AskKeyword(name, cfg);
  }

 private:
  /// The hash of the word in capitals (letter case ignored).
  static uint32_t Hash(std::string_view word);
  /// The slot of `word` (letter case ignored) in the index: its entry, or
  /// the empty slot where it would go.
  size_t SlotOf(uint32_t hash, std::string_view word) const;
  /// IsKeyword for a name not asked yet of that dialect.
  bool AskKeyword(NameRef name, const Configuration& cfg);

  std::deque<InternedName> names_;  // a deque: the entries never move
  std::vector<const InternedName*> byId_;
  /// Every name's capitals one after the other, where the index compares
  /// those past their first eight.
  std::string spellings_;
  /// Open addressing, a power of two long: each slot holds a name's hash,
  /// length, id + 1 (0 for a free slot), place in spellings_ and its first
  /// eight capitals (all of a short one, as the hash reads them), so that a
  /// word is told apart or found at one look at the slot.
  struct Slot {
    uint32_t hash = 0;
    uint32_t size = 0;
    uint32_t id = 0;
    uint32_t at = 0;
    uint64_t head = 0;
  };
  std::vector<Slot> index_;
  const Configuration* keywordsOf_ = nullptr;
};

/// Lists of databases (indexes into DataModel::tables), each held once: the
/// uses of a name mostly share one.  List 0 is the empty list.
class TableLists {
 public:
  TableLists() : lists_(1) {}
  uint32_t Intern(const std::vector<int>& tables);
  const std::vector<int>& operator[](uint32_t id) const { return lists_[id]; }
  size_t size() const { return lists_.size(); }

 private:
  struct Hash {
    size_t operator()(const std::vector<int>& v) const;
  };
  std::vector<std::vector<int>> lists_;
  std::unordered_map<std::vector<int>, uint32_t, Hash> index_;
};

struct NameUse {
  NameRef name;  // in capitals
  /// ALIAS of ALIAS->NAME in capitals ("M" for M->) as its id in the
  /// model's NameTable + 1; 0 for none.  Model::AliasOf gives the name.
  uint32_t alias = 0;
  uint32_t line = 0;
  int file = -1;
  int from = -1;  // the routine the statement stands in
  /// Set by BindNames: into Model::tableLists, the field's databases
  /// (candidates for FieldOrVariable).
  uint32_t tables = 0;
  /// Where the name stands: the byte column it begins at (from 1; 0 when
  /// not known), its physical line as `line` + lineDelta (a continued
  /// statement's later lines), and its length in bytes (these two held to
  /// 65,535).
  uint32_t column = 0;
  uint16_t lineDelta = 0;
  uint16_t length = 0;
  uint32_t NameLine() const { return line + lineDelta; }
  uint32_t EndColumn() const { return column == 0 ? 0 : column + length; }
  UseKind kind = UseKind::Read;
  NameClass what = NameClass::Variable;  // set by BindNames
  /// Declared: public, private, local, static, memvar, field, parameter.
  Declaration declaration = Declaration::None;
  bool macro : 1 = false;         // &NAME: the variable a macro reads
  bool keyword : 1 = false;       // a word of the dialect: a name only when it is a field of a database of the set
  bool fieldSure : 1 = false;     // REPLACE f, FIELD->f, a FIELD declaration: a field whatever the tables
  bool variableSure : 1 = false;  // assigned with = or STORE, M->, declared as a variable
};

/// The uses of a model in blocks of 4,096 that never move: no copy as it
/// grows, and far fewer allocations than a deque's small blocks.
class NameUses {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  NameUse& operator[](size_t i) { return blocks_[i >> kShift][i & kMask]; }
  const NameUse& operator[](size_t i) const { return blocks_[i >> kShift][i & kMask]; }
  NameUse& front() { return (*this)[0]; }
  const NameUse& front() const { return (*this)[0]; }
  NameUse& back() { return (*this)[size_ - 1]; }
  const NameUse& back() const { return (*this)[size_ - 1]; }
  void push_back(const NameUse& use) {
    if ((size_ >> kShift) == blocks_.size()) blocks_.emplace_back(new NameUse[kBlock]);
    (*this)[size_++] = use;
  }
  /// No uses, the blocks kept for the next ones.
  void clear() { size_ = 0; }
  /// Keeps the first `n` uses (more: default ones added).
  void resize(size_t n) {
    while (size_ < n) push_back(NameUse{});
    size_ = n;
    blocks_.resize((n + kMask) >> kShift);
  }

 private:
  static constexpr size_t kShift = 12;
  static constexpr size_t kBlock = size_t{1} << kShift;
  static constexpr size_t kMask = kBlock - 1;
  std::vector<std::unique_ptr<NameUse[]>> blocks_;
  size_t size_ = 0;
};

/// The statements that write a table.
enum class WriteKind : uint8_t { Replace, AppendBlank, AppendFrom, Delete, Recall, Zap, Pack, Insert, Update };
/// "replace", "append blank", "append from", "delete", "recall", "zap",
/// "pack", "insert", "update".
const char* WriteKindName(WriteKind kind);

/// A statement that writes a table, and the database it writes.
/// The most table writes a model keeps.
inline constexpr size_t kMostTableWrites = size_t{1} << 22;

struct TableWrite {
  int file = -1;
  uint32_t line = 0;
  int from = -1;  // the routine the statement stands in
  WriteKind kind = WriteKind::Replace;
  /// The alias the statement names (IN alias, alias->field...) as its id
  /// in the model's NameTable + 1; 0 when it writes the selected table.
  uint32_t alias = 0;
  /// Set by BindNames: into Model::tableLists, the databases it writes
  /// (the one the alias or the selection stands for; the list is empty
  /// when none of the set is known there).
  uint32_t tables = 0;
};

/// A USE of a program: the table it opens and the alias it gives.
struct TableOpen {
  int file = -1;
  uint32_t line = 0;
  std::string table;  // the base name in capitals; empty for a SELECT of an alias until BindNames
  std::string alias;  // in capitals: the ALIAS, else the base name
  /// The work area it stands in, 'A' to 'J' (SELECT n, SELECT letter, USE
  /// ... NEW), or 0 past them.
  char area = 'A';
};

/// Reads the names of one statement (comments out, strings emptied), as
/// its tokens, into the model's names; a USE or SELECT adds to its opens.
/// `places` tells where the statement's characters stand.
void ScanStatementNames(StatementTokens& tokens, const StatementPlaces& places, uint32_t line, int file, int from,
                        const Configuration& cfg, Model& model);

/// Ties every name to a field or a variable.  A name is a field of a
/// database when an alias names the database (ALIAS->NAME, with the alias
/// of a USE or the database's own name), or when the same program USEs or
/// SELECTs, before that line, a database that has such a field (SELECT
/// alias: the database a USE of any program gave that alias): the one it
/// opened or selected last when that one has the field, else the others; FIELD->NAME and
/// REPLACE name a field wherever the database is.  M->NAME, a declared
/// variable, and a name assigned with = or STORE are variables.  A name
/// that is a field of a database of the set but of none the program opens
/// is "field or variable", with those databases as candidates.  Keyword
/// uses that are no field of the set are dropped.
void BindNames(Model& model, const DataModel& data);

/// Two names are one: letter case ignored, compared by the dialect's
/// significant length.
std::string NameKeyOf(std::string_view name, int significantLength);

}  // namespace vexo
