// The call-graph views of the application model: the calls from a routine
// or from every root, the callers of a routine, and what is never reached;
// as numbered text lines or as Graphviz DOT.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/model.h"

namespace vexo {

/// The definition a NAME of the command line names: NAME.EXT is the program
/// file; else a routine of that name first, then a program; FILE:NAME a
/// STATIC routine of that file.  On failure `error` holds the message
/// ("NAME: no such routine or program", or the candidates of an ambiguous
/// NAME) and the answer is -1.
int FindNamed(const Model& model, const std::string& name, std::string& error);

/// The definitions no call reaches, in model order (a file of routines
/// only is no root; its routines may be).
std::vector<int> Roots(const Model& model);

/// The main programs: the one rule every view takes its roots from
/// (--unused, --calls without a NAME through CallGraphRoots, the site's
/// front page).  The program files nobody calls (a file of routines only,
/// when its first routine is called by nobody); when every program is
/// called, the first of each ring of programs that calls itself back.
std::vector<int> MainPrograms(const Model& model);

/// Where --calls without a NAME starts: the main programs (as MainPrograms
/// finds them, so the same as --unused's) and every other definition
/// nobody calls (as Roots), in model order; a main program that is a file
/// of routines is given by its first routine.
std::vector<int> CallGraphRoots(const Model& model);

/// The --calls view: a tree from each of `roots`.  Each routine's calls are
/// charted once; a later occurrence refers to its first line ("[see N]").
std::vector<std::string> CallsView(const Model& model, const std::vector<int>& roots);

/// The --callers view: the reverse tree from `target` up to the roots.
std::vector<std::string> CallersView(const Model& model, int target);

/// Whether a file named by a program exists beside it: `name` may hold
/// directories ('/' between them) below `directory`; letter case is
/// ignored.  The --unused view's lookup on disk, which tests replace.
using FileLookup = std::function<bool(const std::string& directory, const std::string& name)>;

/// The --unused view: the routines and programs not reached from `from`
/// (or, when empty, from the main programs: the program files nobody
/// calls); the files of `otherFiles` (NAME.EXT) no program names; the files
/// programs name that are not on disk.
std::vector<std::string> UnusedView(const Model& model, const std::vector<int>& from,
                                    const std::vector<std::string>& otherFiles, const FileLookup& exists);

/// The DOT form: one node per routine grouped by file, one edge per calling
/// pair with its count, unresolved calls apart.  `reached`, when given,
/// draws the definitions it does not hold dashed (the --unused form);
/// `only`, when given, limits the graph to those definitions.
/// `links`, when given, gives each node the page it links to (`href`, when
/// set) and turns users' texts into UTF-8 (`text`; a file name that is
/// UTF-8 already is kept as it is).
struct DotLinks {
  std::function<std::string(int definition)> href;
  std::function<std::string(const std::string& text)> text;
};
/// The calls of built-in functions are drawn only when `builtins` asks.
std::string CallGraphDot(const Model& model, const std::vector<bool>* reached, const std::vector<bool>* only,
                         const DotLinks* links = nullptr, bool builtins = false);

/// The definitions reached from `roots` through resolved calls.
std::vector<bool> Reached(const Model& model, const std::vector<int>& roots);
/// The definitions from which `target` is reached (its callers, theirs...).
std::vector<bool> Reaching(const Model& model, int target);

/// What a call that leads nowhere in the model names, as the views show
/// it: its target as written ("HELPER", "&CFUNC"), "&?" for a macro of an
/// expression.
std::string CallTargetText(const Reference& r);

/// Who calls whom through the calls of the model (DO, name(), SET KEY...):
/// for each definition the distinct definitions it calls and those that
/// call it, in the order of the calls; a routine calling itself is kept
/// apart.
struct CallIndex {
  std::vector<std::vector<int>> calls, callers;
  std::vector<bool> callsItself;
  /// The names each definition calls that lead nowhere (no definition, no
  /// built-in, no macro, nothing outside the application), each once.
  std::vector<std::vector<std::string>> unresolved;
  /// The built-in functions each definition calls, each once.
  std::vector<std::vector<std::string>> builtins;
};
CallIndex IndexCalls(const Model& model);

/// A routine's neighbourhood: its callers two levels up and its calls two
/// levels down.  Each level holds at most the cap asked for; `more` counts
/// the rest.  The routine itself is never among the second level.
struct NeighbourBranch {
  int definition = -1;
  std::vector<int> next;
  size_t more = 0;
};
struct NeighbourSide {
  std::vector<NeighbourBranch> near;
  size_t more = 0;
};
struct Neighbourhood {
  NeighbourSide callers, calls;
};
Neighbourhood NeighbourhoodOf(const CallIndex& index, int definition, size_t cap);

/// The calls between program files: a file calls another when one of its
/// definitions calls one of the other's.  `depth` is each file's fewest
/// such calls from a file holding a main program (0), -1 for a file no
/// main program reaches or one without definitions.
struct FileCalls {
  std::vector<int> depth;
  std::vector<bool> holdsMain, holdsDefinitions;
  /// (calling file, called file) and how many calling pairs of
  /// definitions make it; a file's calls of itself are not here.
  std::map<std::pair<int, int>, int> edges;
  /// Per file: how many other files call it and it calls.
  std::vector<int> fanIn, fanOut;
};
FileCalls FileCallsOf(const Model& model, const CallIndex& index, const std::vector<int>& mains);

/// The files a picture of the whole application shows, by depth of calls
/// from the main programs: each level its busiest files (most files calling
/// or called), at most `perLevel`, then the files of the set no main
/// program reaches as a last level (depth -1), as busy; deeper levels than
/// `levels` are counted, not shown.
struct OverviewLevel {
  int depth = 0;
  std::vector<int> files;  // in the file set's order
  size_t more = 0;         // files of this level not shown
};
struct Overview {
  std::vector<OverviewLevel> levels;
  size_t deeperFiles = 0;  // files below the last level shown
  /// Whether every program file is shown.
  bool whole = true;
};
Overview OverviewOf(const FileCalls& calls, size_t perLevel, size_t levels);

/// Text for a DOT string: in double quotes, its quotes and backslashes
/// escaped, control characters left out.
std::string DotQuoted(const std::string& s);

/// "NAME (FILE:LINE)" of a definition: its name, and where it stands.
std::string DefinitionLabel(const Model& model, int d);

}  // namespace vexo
