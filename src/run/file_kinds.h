// The kinds of files the configuration gives extensions for, keyed by
// ExtKey: the one table of their names.
#pragma once
#include <cstddef>
#include <iterator>
#include <string_view>

#include "run/configuration.h"

namespace vexo {

struct FileKind {
  ExtKey key;
  /// The configuration's key of its extensions, and the kind's name in the
  /// views ("program", "dbase4_index").
  const char* name;
  /// As the configuration's messages write it ("PROGRAM", "dBASE4_INDEX").
  const char* shown;
  /// On the site: the title of its list of files, one file of the kind,
  /// and the list's place among the lists.
  const char* siteTitle;
  const char* siteOne;
  int sitePlace;
};

inline constexpr FileKind kFileKinds[] = {
    {ExtKey::Program, "program", "PROGRAM", "Programs", "program", 0},
    {ExtKey::Database, "database", "DATABASE", "Databases", "database", 1},
    {ExtKey::Memory, "memory", "MEMORY", "Memory files", "memory file", 6},
    {ExtKey::Format, "format", "FORMAT", "Screen formats", "screen format", 10},
    {ExtKey::Dbase4Index, "dbase4_index", "dBASE4_INDEX", "dBASE IV multiple indexes (MDX)", "multiple index", 5},
    {ExtKey::Dbase3Index, "dbase3_index", "dBASE3_INDEX", "dBASE indexes (NDX)", "dBASE index", 2},
    {ExtKey::FoxIndex, "fox_index", "FOX_INDEX", "FoxBASE indexes (IDX)", "FoxBASE index", 4},
    {ExtKey::ClipperIndex, "clipper_index", "CLIPPER_INDEX", "Clipper indexes (NTX)", "Clipper index", 3},
    {ExtKey::VueFile, "vue_file", "VUE_FILE", "Views", "view", 9},
    {ExtKey::ReportForm, "reportform", "REPORTFORM", "Report forms", "report form", 7},
    {ExtKey::LabelForm, "labelform", "LABELFORM", "Label forms", "label form", 8},
};

/// The files of no kind, as the views name them.
inline constexpr const char* kUndocumentedKind = "undocumented";

/// The names of the file kind of `key`.
constexpr const FileKind& FileKindOf(ExtKey key) { return kFileKinds[static_cast<size_t>(key)]; }

constexpr bool FileKindsInOrder() {
  for (size_t i = 0; i < std::size(kFileKinds); ++i) {
    if (static_cast<size_t>(kFileKinds[i].key) != i) return false;
  }
  return std::size(kFileKinds) == static_cast<size_t>(ExtKey::Count);
}
static_assert(FileKindsInOrder(), "one row for each ExtKey, in its order");

constexpr bool SitePlacesDistinct() {
  bool taken[std::size(kFileKinds)] = {};
  for (const FileKind& k : kFileKinds) {
    if (k.sitePlace < 0 || static_cast<size_t>(k.sitePlace) >= std::size(kFileKinds) || taken[k.sitePlace])
      return false;
    taken[k.sitePlace] = true;
  }
  return true;
}
static_assert(SitePlacesDistinct(), "each kind its own place among the site's lists");

}  // namespace vexo
