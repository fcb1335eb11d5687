// The where-used views of the model's names: every use of one name
// (--uses), and the table of every name (--symbols), as text lines; the
// entries the JSON document gives too.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "model/tables.h"

namespace vexo {

/// One name of the application as one thing: a variable, a field of given
/// databases, or a name that may be either.
struct SymbolEntry {
  std::string name;
  NameClass what = NameClass::Variable;
  std::vector<int> tables;                // into DataModel::tables
  std::vector<std::string> declarations;  // public, private, local, static, memvar, field, parameter
  std::vector<int> uses;                  // into Model::names, in file and line order
  bool assignedNeverRead = false;         // variables only
  bool readNeverAssigned = false;         // variables only
};

/// Every name of the model (BindNames done), alphabetical, then by what it is.
std::vector<SymbolEntry> Symbols(const Model& model);

/// What a symbol is, in words: "public variable", "field of CUST.DBF
/// (Character 10)", "field or variable (A.DBF, B.DBF)".
std::string SymbolDescription(const SymbolEntry& entry, const DataModel& data);

/// The --symbols view, its lines each ended with a line feed, handed to
/// `sink` in pieces of whole lines.
void WriteSymbols(const Model& model, const DataModel& data, const std::function<void(std::string_view)>& sink);
/// The same view as one text.
std::string SymbolsText(const Model& model, const DataModel& data);
/// The --symbols view as lines.
std::vector<std::string> SymbolsView(const Model& model, const DataModel& data);

/// The --uses view of `wanted` (NAME, ALIAS->NAME or M->NAME): its fields
/// first, then every use grouped by program.  Empty when it has no use.
std::vector<std::string> UsesView(const Model& model, const DataModel& data, const std::string& wanted);

}  // namespace vexo
