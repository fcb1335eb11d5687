// The names of the application model: every variable and field a program
// line names, with its kind of use, and the rule that ties a name to a
// field of a database.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

struct Configuration;
struct Model;
struct DataModel;

enum class UseKind : uint8_t { Declared, Assigned, Read, Passed, Released };
const char* UseKindName(UseKind kind);

/// What a name stands for where it is used.
enum class NameClass : uint8_t { Variable, Field, FieldOrVariable };

struct NameUse {
  std::string name;   // in capitals
  std::string alias;  // ALIAS of ALIAS->NAME in capitals ("M" for M->), else empty
  UseKind kind = UseKind::Read;
  /// Declared: public, private, local, static, memvar, field, parameter.
  std::string_view declaration;
  bool macro = false;         // &NAME: the variable a macro reads
  bool keyword = false;       // a word of the dialect: a name only when it is a field of a database of the set
  bool fieldSure = false;     // REPLACE f, FIELD->f, a FIELD declaration: a field whatever the tables
  bool variableSure = false;  // assigned with = or STORE, M->, declared as a variable
  int file = -1;
  uint32_t line = 0;
  int from = -1;  // the routine the statement stands in
  // Set by BindNames:
  NameClass what = NameClass::Variable;
  std::vector<int> tables;  // into DataModel::tables: the field's database (candidates for FieldOrVariable)
};

/// A USE of a program: the table it opens and the alias it gives.
struct TableOpen {
  int file = -1;
  uint32_t line = 0;
  std::string table;  // the base name in capitals; empty for a SELECT of an alias until BindNames
  std::string alias;  // in capitals: the ALIAS, else the base name
};

/// Reads the names of one statement (comments out, strings emptied) into
/// `uses`; a USE adds to `opens`.  `isKeyword` says whether a word (small
/// letters) is one of the dialect's.
void ScanStatementNames(std::string_view text, uint32_t line, int file, int from, const Configuration& cfg,
                        std::deque<NameUse>& uses, std::vector<TableOpen>& opens);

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
