// The site's call graph: the page of the whole application (a picture by
// Graphviz that fits a screen, with a list of the program files by depth of
// calls from the main programs beside it) and the neighbourhood of each
// routine that its program's page shows.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "views/callgraph.h"

namespace vexo {

/// How the site writes what the graph shows: each function gives HTML
/// (users' texts converted and escaped).
struct GraphTexts {
  std::function<std::string(int definition)> name;               // a routine's name, a program's file name
  std::function<std::string(int definition)> href;               // its page and place there, or empty
  std::function<std::string(const std::string& name)> fileName;  // a file's name (Model files' names)
  std::function<std::string(const std::string& text)> text;
};

/// Draws a DOT graph as SVG; false with `why` when it cannot.
using GraphPainter = std::function<bool(const std::string& dot, std::string& svg, std::string& why)>;

struct GraphLimits {
  size_t routines = 300;  // the most definitions drawn one by one
  size_t perLevel = 8;    // the most files a level of the overview shows
  size_t levels = 8;      // the most levels of the overview
  /// The largest picture taken, in points: a larger drawing of every
  /// routine gives way to the overview.
  double width = 2400, height = 1800;
  bool builtins = false;  // name the built-in functions each routine calls
};

/// The picture with every routine: one table per program file, its name on
/// top (the program itself) and a row per routine, the calls between files
/// as arrows, the names called and defined nowhere marked under their
/// caller; the files ranked by depth of calls from the main programs, the
/// executables of the link scripts above their main programs.
std::string DetailedGraphDot(const Model& model, const CallIndex& index, const FileCalls& calls,
                             const GraphTexts& texts, const GraphLimits& limits);

/// The picture of the program files only, ranked by depth of calls from the
/// main programs, each level its busiest files and a box for the rest.
std::string OverviewGraphDot(const Model& model, const CallIndex& index, const FileCalls& calls,
                             const Overview& overview, const GraphTexts& texts);

/// The body of the call graph page (from its <h1> on).
std::string CallGraphBody(const Model& model, const GraphTexts& texts, const GraphPainter& draw,
                          const GraphLimits& limits);

/// The neighbourhood of `definition` as a row of a table: its name, its
/// callers and theirs, its calls and theirs, at most `cap` on each level
/// ("+N more" for the rest), and the names it calls that are defined
/// nowhere.
std::string NeighbourhoodHtml(const Model& model, const CallIndex& index, int definition, const GraphTexts& texts,
                              size_t cap = 5);

/// The neighbourhoods of `definitions` (a program's own, in order) as a
/// section of its page, appended to `out`; `flush` is called after each.
/// Nothing when none of them calls or is called.
void AppendNeighbourhoods(std::string& out, const Model& model, const CallIndex& index,
                          const std::vector<int>& definitions, const GraphTexts& texts,
                          const std::function<void()>& flush);

/// The width and height an SVG's root gives, in points (Graphviz writes
/// "123pt"); false when it gives none.
bool SvgSize(const std::string& svg, double& width, double& height);

}  // namespace vexo
