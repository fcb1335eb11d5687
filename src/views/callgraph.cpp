#include "views/callgraph.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/format.h"

namespace vexo {

namespace {

std::string DisplayName(const Model& model, int d) {
  const Definition& def = model.definitions[static_cast<size_t>(d)];
  if (def.kind == DefinitionKind::Program) return model.files[static_cast<size_t>(def.file)].name;
  return def.name;
}

std::string Where(const Model& model, int file, uint32_t line) {
  std::string s = model.files[static_cast<size_t>(file)].name;
  if (line > 0) s += ":" + std::to_string(line);
  return s;
}

/// The calls each definition makes, in line order.
std::vector<std::vector<int>> CallsFrom(const Model& model) {
  std::vector<std::vector<int>> calls(model.definitions.size());
  for (size_t i = 0; i < model.references.size(); ++i) {
    const Reference& r = model.references[i];
    if (IsCallKind(r.kind) && r.from >= 0) calls[static_cast<size_t>(r.from)].push_back(static_cast<int>(i));
  }
  return calls;
}

/// What a call line says after the name: its kind when it is not a plain
/// DO or name(), and whether it is resolved.
std::string CallMarks(const Reference& r) {
  std::vector<std::string> marks;
  if (r.kind == ReferenceKind::Callback)
    marks.push_back("by name");
  else if (r.kind != ReferenceKind::Do && r.kind != ReferenceKind::Call)
    marks.push_back(ReferenceKindName(r.kind));
  if (r.macro) marks.push_back("macro");
  if (r.kind == ReferenceKind::Run) {
    marks.push_back("external");
  } else if (r.builtin) {
    marks.push_back("built-in");
  } else if (r.found == Reference::kOutside) {
    marks.push_back("outside the application");
  } else if (TraitsOf(r.kind).routine && r.to < 0) {
    marks.push_back("unresolved");
  }
  if (marks.empty()) return {};
  std::string s = " (";
  for (size_t i = 0; i < marks.size(); ++i) s += (i ? ", " : "") + marks[i];
  return s + ")";
}

/// The deepest level drawn by its indentation; a deeper line says its
/// level ("[57] ") after the indentation of this one, so that a long chain
/// of calls never makes lines of thousands of blanks.
constexpr int kDrawnLevels = 40;

std::string Numbered(size_t number, int depth, const std::string& text) {
  std::string line;
  AppendDecimal(line, static_cast<long long>(number), 4);
  line += "  ";
  line.append(static_cast<size_t>(std::min(depth, kDrawnLevels)) * 2, ' ');
  if (depth > kDrawnLevels) line += "[" + std::to_string(depth) + "] ";
  return line + text;
}

/// The routines the application calls that neither it nor the dialect
/// defines, by name, each with the places of its calls.
void CalledButDefinedNowhere(const Model& model, std::vector<std::string>& out) {
  out.push_back("");
  out.push_back("Called but defined nowhere:");
  std::map<std::string, std::string> places;
  for (const Reference& r : model.references) {
    if (!IsUnresolvedCall(r)) continue;
    std::string& line = places[r.target];
    line += (line.empty() ? " " : ", ") + Where(model, r.file, r.line);
  }
  for (const auto& [name, where] : places) {
    std::string line = "  " + name;
    line += ':';
    line += where;
    out.push_back(std::move(line));
  }
  if (places.empty()) out.push_back("  (none)");
}

/// The names programs write that lead out of the application, never
/// looked at: each with its text and where it stands.
void OutsideList(const Model& model, std::vector<std::string>& out) {
  bool any = false;
  for (const Reference& r : model.references) {
    if (r.found != Reference::kOutside) continue;
    if (!any) {
      out.push_back("");
      out.push_back("Outside the application (not read):");
      any = true;
    }
    out.push_back("  " + r.target + "  " + ReferenceKindName(r.kind) + ", " + Where(model, r.file, r.line));
  }
}

void DuplicatesList(const Model& model, std::vector<std::string>& out) {
  if (model.duplicates.empty()) return;
  out.push_back("");
  out.push_back("Defined more than once:");
  for (const std::vector<int>& group : model.duplicates) {
    std::string line = "  " + model.definitions[static_cast<size_t>(group.front())].name + ":";
    for (size_t i = 0; i < group.size(); ++i) {
      const Definition& d = model.definitions[static_cast<size_t>(group[i])];
      line += (i ? ", " : " ") + Where(model, d.file, d.line);
    }
    out.push_back(line);
  }
}

}  // namespace

std::string CallTargetText(const Reference& r) {
  // A macro's target holds its '&' as written; a macro of an expression
  // ("DO (cName)") has none.
  return r.macro && r.target.empty() ? std::string("&?") : r.target;
}

std::string DefinitionLabel(const Model& model, int d) {
  const Definition& def = model.definitions[static_cast<size_t>(d)];
  if (def.kind == DefinitionKind::Program) return DisplayName(model, d);
  return def.name + "  " + Where(model, def.file, def.line);
}

namespace {

/// The files of the model that `wanted` names: by its path from the
/// filespec's directory ('\\' or '/' between the parts) when it has a
/// directory, else by NAME.EXT; with or without its extension when
/// `orBase`.  Letter case is ignored, but a file of the very spelling is
/// taken alone (two files whose names differ only in case).
std::vector<int> FilesNamed(const Model& model, const std::string& written, bool orBase) {
  const std::string wanted = ReadDosName(written).Joined();
  const bool withPath = wanted.find('/') != std::string::npos;
  std::vector<int> found, exact;
  for (size_t f = 0; f < model.files.size(); ++f) {
    std::string shown = model.files[f].name;
    if (!withPath) shown = shown.substr(shown.rfind('/') + 1);
    std::string base, ext;
    SplitName(shown, base, ext);
    if (EqualIgnoringCase(shown, wanted) || (orBase && EqualIgnoringCase(base, wanted))) {
      found.push_back(static_cast<int>(f));
      if (shown == wanted || (orBase && base == wanted)) exact.push_back(static_cast<int>(f));
    }
  }
  return exact.size() == 1 && found.size() > 1 ? exact : found;
}

}  // namespace

int FindNamed(const Model& model, const std::string& name, std::string& error) {
  std::vector<int> found;
  // FILE:NAME ("S:FOO" too); a drive letter before a path ("C:\\X.PRG") is
  // no file.
  size_t colon = name.rfind(':');
  if (colon == 1 && name.size() > 2 && (name[2] == '\\' || name[2] == '/')) colon = std::string::npos;
  std::string base, ext;
  SplitName(name.substr(name.find_last_of("/\\") + 1), base, ext);
  if (colon != std::string::npos) {
    // CLASS:NAME, a method.
    for (size_t d = 0; d < model.definitions.size(); ++d) {
      const Definition& def = model.definitions[d];
      if (def.kind == DefinitionKind::Method && EqualIgnoringCase(def.name, name)) found.push_back(static_cast<int>(d));
    }
  }
  if (colon != std::string::npos && found.empty()) {
    // FILE:NAME, a STATIC routine of that file (or any routine of it).
    std::vector<int> files = FilesNamed(model, name.substr(0, colon), true);
    std::string routine = name.substr(colon + 1);
    for (int d : model.FindByName(routine)) {
      const Definition& def = model.definitions[static_cast<size_t>(d)];
      if (def.kind != DefinitionKind::Program && std::find(files.begin(), files.end(), def.file) != files.end()) {
        found.push_back(d);
      }
    }
  } else if (colon != std::string::npos) {
    // The method found above.
  } else if (!ext.empty() || name.find_first_of("/\\") != std::string::npos) {
    std::vector<int> files = FilesNamed(model, name, ext.empty());
    for (size_t d = 0; d < model.definitions.size(); ++d) {
      const Definition& def = model.definitions[d];
      if (def.kind == DefinitionKind::Program && std::find(files.begin(), files.end(), def.file) != files.end()) {
        found.push_back(static_cast<int>(d));
      }
    }
  } else {
    std::vector<int> all = model.FindByName(name);
    for (int d : all) {
      const Definition& def = model.definitions[static_cast<size_t>(d)];
      if (def.kind != DefinitionKind::Program && !def.isStatic) found.push_back(d);
    }
    if (found.empty()) {
      for (int d : all) {
        if (model.definitions[static_cast<size_t>(d)].kind == DefinitionKind::Program) found.push_back(d);
      }
    }
    if (found.empty()) {
      // A STATIC routine is found by its name alone when it is the only one.
      for (int d : all) found.push_back(d);
    }
  }
  if (found.size() == 1) return found.front();
  if (found.empty()) {
    error = name + ": no such routine or program";
  } else {
    error = name + ": more than one routine or program of that name:";
    for (int d : found) error += " " + DefinitionLabel(model, d) + ";";
    error.pop_back();
  }
  return -1;
}

std::vector<int> Roots(const Model& model) {
  std::vector<bool> called(model.definitions.size(), false);
  for (const Reference& r : model.references) {
    // A routine that only calls itself is still a root.
    if (r.to >= 0 && r.to != r.from) called[static_cast<size_t>(r.to)] = true;
  }
  std::vector<int> roots;
  for (size_t d = 0; d < called.size(); ++d) {
    // A file of routines only is no root of its own: its routines are.
    if (!called[d] && !model.definitions[d].module) roots.push_back(static_cast<int>(d));
  }
  return roots;
}

std::vector<int> MainPrograms(const Model& model) {
  if (!model.executables.empty()) {
    // The link scripts say it: each executable's first program.
    std::vector<int> mains;
    std::vector<bool> taken(model.definitions.size(), false);
    for (const Executable& exe : model.executables) {
      int main = exe.programs.front();
      if (!taken[static_cast<size_t>(main)]) mains.push_back(main);
      taken[static_cast<size_t>(main)] = true;
    }
    return mains;
  }
  std::vector<bool> called(model.definitions.size(), false);
  for (const Reference& r : model.references) {
    if (r.to >= 0 && r.to != r.from) called[static_cast<size_t>(r.to)] = true;
  }
  std::vector<int> mains;
  for (size_t d = 0; d < model.definitions.size(); ++d) {
    const Definition& def = model.definitions[d];
    if (def.kind != DefinitionKind::Program || called[d]) continue;
    // A file of routines is a main program when its first routine is
    // called by nobody.
    if (def.module && called[static_cast<size_t>(def.entry)]) continue;
    mains.push_back(static_cast<int>(d));
  }
  if (!mains.empty()) return mains;
  // Every program is called (menus that call the main program back): a
  // main program is one whose callers it all reaches itself, the first of
  // each such ring in file-set order.
  std::vector<std::vector<int>> callers(model.definitions.size());
  for (const Reference& r : model.references) {
    if (r.to >= 0 && r.from >= 0 && r.to != r.from) callers[static_cast<size_t>(r.to)].push_back(r.from);
  }
  std::vector<bool> covered(model.definitions.size(), false);
  for (size_t d = 0; d < model.definitions.size(); ++d) {
    const Definition& def = model.definitions[d];
    if (def.kind != DefinitionKind::Program || covered[d]) continue;
    std::vector<bool> reach = Reached(model, {static_cast<int>(d)});
    size_t target = def.module ? static_cast<size_t>(def.entry) : d;
    bool closed = std::all_of(callers[target].begin(), callers[target].end(),
                              [&](int c) { return reach[static_cast<size_t>(c)]; });
    if (!closed) continue;
    mains.push_back(static_cast<int>(d));
    for (size_t k = 0; k < reach.size(); ++k) covered[k] = covered[k] || reach[k];
  }
  return mains;
}

std::vector<int> CallGraphRoots(const Model& model) {
  std::vector<bool> start(model.definitions.size(), false);
  for (int d : Roots(model)) start[static_cast<size_t>(d)] = true;
  // Main programs that are called (menus that call the main program back)
  // are no roots, yet the graph starts from them too.
  for (int d : MainPrograms(model)) {
    const Definition& def = model.definitions[static_cast<size_t>(d)];
    start[static_cast<size_t>(def.module ? def.entry : d)] = true;
  }
  std::vector<int> roots;
  for (size_t d = 0; d < start.size(); ++d) {
    if (start[d]) roots.push_back(static_cast<int>(d));
  }
  return roots;
}

namespace {

/// Charts the tree from `root` into `out`, depth first.  The entries under
/// a definition are the references `edges[d]`; each leads to its callee
/// (`forward`) or to its caller.  A definition's entries are charted once:
/// a later line for it refers to the line that charted them, "[see N]", or
/// "[recursive, see N]" when it is on the path.  `charted` holds those line
/// numbers across the roots of one view.
void ChartFrom(const Model& model, int root, const std::vector<std::vector<int>>& edges, bool forward,
               std::vector<size_t>& charted, std::vector<std::string>& out) {
  if (charted[static_cast<size_t>(root)]) {
    out.push_back(
        Numbered(out.size() + 1, 0,
                 DefinitionLabel(model, root) + "  [see " + std::to_string(charted[static_cast<size_t>(root)]) + "]"));
    return;
  }
  out.push_back(Numbered(out.size() + 1, 0, DefinitionLabel(model, root)));
  charted[static_cast<size_t>(root)] = out.size();
  std::vector<bool> onPath(model.definitions.size(), false);
  onPath[static_cast<size_t>(root)] = true;
  struct Frame {
    int def;
    size_t next;
  };
  std::vector<Frame> path{{root, 0}};
  while (!path.empty()) {
    Frame& top = path.back();
    const std::vector<int>& list = edges[static_cast<size_t>(top.def)];
    if (top.next >= list.size()) {
      onPath[static_cast<size_t>(top.def)] = false;
      path.pop_back();
      continue;
    }
    const Reference& r = model.references[static_cast<size_t>(list[top.next++])];
    const int depth = static_cast<int>(path.size());
    const std::string where = "  " + Where(model, r.file, r.line);
    const int next = forward ? r.to : r.from;
    if (next < 0) {
      // A call that leads nowhere in the model: a leaf.
      std::string name = CallTargetText(r);
      name += CallMarks(r);
      name += where;
      out.push_back(Numbered(out.size() + 1, depth, name));
      continue;
    }
    const size_t t = static_cast<size_t>(next);
    const std::string text = DisplayName(model, next) + CallMarks(r) + where;
    if (onPath[t]) {
      out.push_back(Numbered(out.size() + 1, depth, text + "  [recursive, see " + std::to_string(charted[t]) + "]"));
    } else if (charted[t]) {
      out.push_back(Numbered(out.size() + 1, depth, text + "  [see " + std::to_string(charted[t]) + "]"));
    } else {
      out.push_back(Numbered(out.size() + 1, depth, text));
      charted[t] = out.size();
      onPath[t] = true;
      path.push_back({next, 0});
    }
  }
}

}  // namespace

std::vector<std::string> CallsView(const Model& model, const std::vector<int>& roots) {
  std::vector<std::string> out;
  const std::vector<std::vector<int>> calls = CallsFrom(model);
  std::vector<size_t> charted(model.definitions.size(), 0);
  for (int given : roots) {
    // A file of routines is charted from its first routine.
    const Definition& g = model.definitions[static_cast<size_t>(given)];
    ChartFrom(model, g.module ? g.entry : given, calls, true, charted, out);
  }
  DuplicatesList(model, out);
  return out;
}

std::vector<std::string> CallersView(const Model& model, int target) {
  std::vector<std::string> out;
  std::vector<std::vector<int>> callers(model.definitions.size());
  for (size_t i = 0; i < model.references.size(); ++i) {
    const Reference& r = model.references[i];
    if (r.to >= 0 && r.from >= 0) callers[static_cast<size_t>(r.to)].push_back(static_cast<int>(i));
  }
  std::vector<size_t> charted(model.definitions.size(), 0);
  ChartFrom(model, target, callers, false, charted, out);
  if (callers[static_cast<size_t>(target)].empty()) out.push_back("      (no callers)");
  DuplicatesList(model, out);
  return out;
}

std::vector<bool> Reached(const Model& model, const std::vector<int>& roots) {
  // Every resolved reference reaches: the calls, and SET PROCEDURE TO.
  std::vector<std::vector<int>> calls(model.definitions.size());
  for (size_t i = 0; i < model.references.size(); ++i) {
    const Reference& r = model.references[i];
    if (r.to >= 0 && r.from >= 0) calls[static_cast<size_t>(r.from)].push_back(static_cast<int>(i));
  }
  std::vector<bool> reached(model.definitions.size(), false);
  std::vector<int> stack;
  for (int r : roots) {
    if (!reached[static_cast<size_t>(r)]) {
      reached[static_cast<size_t>(r)] = true;
      stack.push_back(r);
    }
  }
  auto reach = [&](int t) {
    if (t >= 0 && !reached[static_cast<size_t>(t)]) {
      reached[static_cast<size_t>(t)] = true;
      stack.push_back(t);
    }
  };
  for (int r : roots) {
    // Running a file of routines runs its first one.
    if (model.definitions[static_cast<size_t>(r)].module) reach(model.definitions[static_cast<size_t>(r)].entry);
  }
  while (!stack.empty()) {
    int d = stack.back();
    stack.pop_back();
    for (int ref : calls[static_cast<size_t>(d)]) reach(model.references[static_cast<size_t>(ref)].to);
  }
  // A file of routines is reached when one of its routines is.
  std::vector<bool> fileReached(model.files.size(), false);
  for (size_t d = 0; d < model.definitions.size(); ++d) {
    const Definition& def = model.definitions[d];
    if (reached[d] && def.kind != DefinitionKind::Program) fileReached[static_cast<size_t>(def.file)] = true;
  }
  for (size_t d = 0; d < model.definitions.size(); ++d) {
    const Definition& def = model.definitions[d];
    if (def.module && fileReached[static_cast<size_t>(def.file)]) reached[d] = true;
  }
  return reached;
}

std::vector<bool> Reaching(const Model& model, int target) {
  std::vector<std::vector<int>> callers(model.definitions.size());
  for (const Reference& r : model.references) {
    if (r.to >= 0 && r.from >= 0) callers[static_cast<size_t>(r.to)].push_back(r.from);
  }
  std::vector<bool> reaching(model.definitions.size(), false);
  std::vector<int> stack{target};
  reaching[static_cast<size_t>(target)] = true;
  while (!stack.empty()) {
    int d = stack.back();
    stack.pop_back();
    for (int c : callers[static_cast<size_t>(d)]) {
      if (!reaching[static_cast<size_t>(c)]) {
        reaching[static_cast<size_t>(c)] = true;
        stack.push_back(c);
      }
    }
  }
  return reaching;
}

namespace {

/// A call that names a routine the model does not hold, as the views mark
/// "unresolved".
bool LeadsNowhere(const Reference& r) {
  return (r.kind == ReferenceKind::Do || r.kind == ReferenceKind::Call || r.kind == ReferenceKind::SetKey ||
          r.kind == ReferenceKind::OnEvent || r.kind == ReferenceKind::Callback) &&
         r.to < 0 && !r.builtin && !r.macro && !r.target.empty() && r.found != Reference::kOutside;
}

}  // namespace

CallIndex IndexCalls(const Model& model) {
  const size_t n = model.definitions.size();
  CallIndex index;
  index.calls.resize(n);
  index.callers.resize(n);
  index.callsItself.assign(n, false);
  index.unresolved.resize(n);
  index.builtins.resize(n);
  std::set<std::pair<int, int>> pairs;
  std::set<std::pair<int, std::string>> named;
  for (const Reference& r : model.references) {
    if (!IsCallKind(r.kind) || r.from < 0) continue;
    const size_t from = static_cast<size_t>(r.from);
    if (r.to >= 0) {
      if (r.to == r.from) {
        index.callsItself[from] = true;
      } else if (pairs.emplace(r.from, r.to).second) {
        index.calls[from].push_back(r.to);
        index.callers[static_cast<size_t>(r.to)].push_back(r.from);
      }
    } else if (r.builtin) {
      if (named.emplace(r.from, "\x01" + r.target).second) index.builtins[from].push_back(r.target);
    } else if (LeadsNowhere(r)) {
      if (named.emplace(r.from, r.target).second) index.unresolved[from].push_back(r.target);
    }
  }
  return index;
}

Neighbourhood NeighbourhoodOf(const CallIndex& index, int definition, size_t cap) {
  auto side = [&](const std::vector<std::vector<int>>& edges) {
    NeighbourSide s;
    const std::vector<int>& near = edges[static_cast<size_t>(definition)];
    for (int d : near) {
      if (s.near.size() == cap) {
        ++s.more;
        continue;
      }
      NeighbourBranch b;
      b.definition = d;
      for (int e : edges[static_cast<size_t>(d)]) {
        if (e == definition) continue;
        if (b.next.size() == cap) {
          ++b.more;
        } else {
          b.next.push_back(e);
        }
      }
      s.near.push_back(std::move(b));
    }
    return s;
  };
  return {side(index.callers), side(index.calls)};
}

FileCalls FileCallsOf(const Model& model, const CallIndex& index, const std::vector<int>& mains) {
  const size_t files = model.files.size();
  FileCalls fc;
  fc.depth.assign(files, -1);
  fc.holdsMain.assign(files, false);
  fc.holdsDefinitions.assign(files, false);
  fc.fanIn.assign(files, 0);
  fc.fanOut.assign(files, 0);
  auto fileOf = [&](int d) { return model.definitions[static_cast<size_t>(d)].file; };
  for (const Definition& def : model.definitions) fc.holdsDefinitions[static_cast<size_t>(def.file)] = true;
  for (size_t d = 0; d < index.calls.size(); ++d) {
    for (int to : index.calls[d]) {
      const int a = fileOf(static_cast<int>(d)), b = fileOf(to);
      if (a != b) ++fc.edges[{a, b}];
    }
  }
  std::vector<std::vector<int>> next(files);
  for (const auto& [pair, count] : fc.edges) {
    next[static_cast<size_t>(pair.first)].push_back(pair.second);
    ++fc.fanOut[static_cast<size_t>(pair.first)];
    ++fc.fanIn[static_cast<size_t>(pair.second)];
  }
  std::vector<int> queue;
  for (int m : mains) {
    const size_t f = static_cast<size_t>(fileOf(m));
    fc.holdsMain[f] = true;
    if (fc.depth[f] < 0) {
      fc.depth[f] = 0;
      queue.push_back(static_cast<int>(f));
    }
  }
  for (size_t at = 0; at < queue.size(); ++at) {
    const int f = queue[at];
    for (int g : next[static_cast<size_t>(f)]) {
      if (fc.depth[static_cast<size_t>(g)] < 0) {
        fc.depth[static_cast<size_t>(g)] = fc.depth[static_cast<size_t>(f)] + 1;
        queue.push_back(g);
      }
    }
  }
  return fc;
}

Overview OverviewOf(const FileCalls& calls, size_t perLevel, size_t levels) {
  Overview o;
  std::map<int, std::vector<int>> byDepth;
  std::vector<int> unreached;
  for (size_t f = 0; f < calls.depth.size(); ++f) {
    if (!calls.holdsDefinitions[f]) continue;
    if (calls.depth[f] < 0) {
      unreached.push_back(static_cast<int>(f));
    } else {
      byDepth[calls.depth[f]].push_back(static_cast<int>(f));
    }
  }
  auto level = [&](int depth, std::vector<int> files) {
    OverviewLevel l;
    l.depth = depth;
    if (files.size() > perLevel) {
      // The busiest first; among equals, the file set's order.
      std::stable_sort(files.begin(), files.end(), [&](int a, int b) {
        return calls.fanIn[static_cast<size_t>(a)] + calls.fanOut[static_cast<size_t>(a)] >
               calls.fanIn[static_cast<size_t>(b)] + calls.fanOut[static_cast<size_t>(b)];
      });
      l.more = files.size() - perLevel;
      files.resize(perLevel);
      std::sort(files.begin(), files.end());
      o.whole = false;
    }
    l.files = std::move(files);
    o.levels.push_back(std::move(l));
  };
  for (auto& [depth, files] : byDepth) {
    if (o.levels.size() == levels) {
      o.deeperFiles += files.size();
      o.whole = false;
      continue;
    }
    level(depth, std::move(files));
  }
  if (!unreached.empty()) level(-1, std::move(unreached));
  return o;
}

namespace {

/// The extension a file reference takes when it names none; Index looks
/// for any index.
std::vector<std::string> DefaultExtensions(ReferenceKind kind) {
  std::vector<std::string> extensions;
  std::string_view guessed = TraitsOf(kind).guessed;
  while (!guessed.empty()) {
    const size_t slash = std::min(guessed.find('/'), guessed.size());
    extensions.push_back("." + std::string(guessed.substr(0, slash)));
    guessed.remove_prefix(std::min(slash + 1, guessed.size()));
  }
  return extensions;
}

/// A name as written with DOS separators, as a path beside the program.
std::string AsPath(const std::string& name) {
  std::string p = name;
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

std::string BaseOf(const std::string& name) {
  std::string dir, file, base, ext;
  SplitPath(AsPath(name), dir, file);
  SplitName(file, base, ext);
  return UpperAscii(base);
}

}  // namespace

namespace {

/// The definitions not reached; a method stands under its class when the
/// class is listed too.
void NotReachedList(const Model& model, const std::vector<bool>& reached, std::vector<std::string>& out) {
  out.push_back("Not reached:");
  const size_t before = out.size();
  std::string_view listedClass;
  for (size_t d = 0; d < reached.size(); ++d) {
    if (reached[d]) continue;
    const Definition& def = model.definitions[d];
    const size_t colon = def.kind == DefinitionKind::Method ? def.name.find(':') : std::string::npos;
    const bool under =
        colon != std::string::npos && !listedClass.empty() && def.name.compare(0, colon, listedClass) == 0;
    out.push_back((under ? "    " : "  ") + DefinitionLabel(model, static_cast<int>(d)));
    if (def.kind == DefinitionKind::Function && model.classParents.count(def.name) != 0)
      listedClass = def.name;
    else if (!under)
      listedClass = {};
  }
  if (out.size() == before) out.push_back("  (none)");
}

/// What the sources hold that cannot be taken as written: nothing when
/// they hold none.
void SourceProblemsList(const Model& model, std::vector<std::string>& out) {
  if (model.sourceProblems.empty()) return;
  out.push_back("");
  out.push_back("Problems of the sources:");
  for (const Model::SourceProblem& p : model.sourceProblems) out.push_back("  " + model.FileOf(p) + ": " + p.problem);
}

/// The executables the link scripts name, the programs none of them links,
/// and what the scripts named that is not in the set: nothing without link
/// scripts.
void ExecutablesList(const Model& model, std::vector<std::string>& out) {
  if (model.executables.empty() && model.linkProblems.empty()) return;
  out.push_back("");
  out.push_back("Executables:");
  std::vector<bool> linked(model.definitions.size(), false);
  for (const Executable& exe : model.executables) {
    std::string programs;
    for (int p : exe.programs) {
      programs += (programs.empty() ? "" : ", ") + DisplayName(model, p);
      linked[static_cast<size_t>(p)] = true;
    }
    out.push_back("  " + exe.name + " (" + exe.script + "): " + programs);
  }
  if (model.executables.empty()) out.push_back("  (none)");
  out.push_back("");
  out.push_back("Programs no executable links:");
  size_t before = out.size();
  for (size_t d = 0; d < model.definitions.size(); ++d) {
    const Definition& def = model.definitions[d];
    if (def.kind == DefinitionKind::Program && !linked[d] && !model.files[static_cast<size_t>(def.file)].library) {
      out.push_back("  " + DisplayName(model, static_cast<int>(d)));
    }
  }
  if (out.size() == before) out.push_back("  (none)");
  if (model.linkProblems.empty()) return;
  out.push_back("");
  out.push_back("Link scripts' problems:");
  for (const auto& [script, problem] : model.linkProblems) {
    std::string line = "  ";
    line += script;
    line += ": ";
    line += problem;
    out.push_back(std::move(line));
  }
}

}  // namespace

std::vector<std::string> UnusedView(const Model& model, const std::vector<int>& from,
                                    const std::vector<std::string>& otherFiles, const FileLookup& exists) {
  std::vector<std::string> out;
  std::vector<int> starts = from;
  if (starts.empty()) starts = MainPrograms(model);
  std::string list;
  for (int s : starts) list += (list.empty() ? "" : ", ") + DisplayName(model, s);
  out.push_back((from.empty() ? "Main programs: " : "Reached from: ") + (list.empty() ? std::string("(none)") : list));
  out.push_back("");
  std::vector<bool> reached = Reached(model, starts);
  NotReachedList(model, reached, out);
  size_t before = out.size();
  ExecutablesList(model, out);

  // Files of the set that no program names, by base name.
  std::unordered_set<std::string> named;
  std::unordered_set<std::string> targets;  // each target's base is taken once
  for (const Reference& r : model.references) {
    if (!r.macro && !r.target.empty() && r.kind != ReferenceKind::Run && r.kind != ReferenceKind::Call &&
        targets.insert(r.target).second) {
      named.insert(BaseOf(r.target));
    }
  }
  out.push_back("");
  out.push_back("Files no program names:");
  before = out.size();
  for (const std::string& f : otherFiles) {
    if (!named.count(BaseOf(f))) out.push_back("  " + f);
  }
  if (out.size() == before) out.push_back("  (none)");

  // Files programs name that are not on disk beside them.
  out.push_back("");
  out.push_back("Named by programs but not on disk:");
  before = out.size();
  std::set<std::string> reported;
  // A name is looked for once per directory and kind.
  std::unordered_set<std::string> looked;
  std::vector<std::string> directories(model.files.size());
  for (size_t f = 0; f < model.files.size(); ++f) {
    std::string file;
    SplitPath(model.files[f].path, directories[f], file);
  }
  for (const Reference& r : model.references) {
    if (r.macro || r.target.empty() || r.found == Reference::kOutside) continue;
    if (r.kind == ReferenceKind::Do && r.to >= 0) continue;
    std::vector<std::string> exts = DefaultExtensions(r.kind);
    if (exts.empty()) continue;
    const std::string& dir = directories[static_cast<size_t>(r.file)];
    if (!looked.insert(dir + '\n' + ReferenceKindName(r.kind) + '\n' + r.target).second) continue;
    std::string path = AsPath(r.target);
    std::string pdir, pname, base, ext;
    SplitPath(path, pdir, pname);
    SplitName(pname, base, ext);
    bool found = false;
    if (!ext.empty()) {
      found = exists(dir, pdir + pname);
    } else {
      const std::string stem = pdir + pname;
      for (const std::string& e : exts) found = found || exists(dir, stem + e);
    }
    if (found) continue;
    std::string shown = ext.empty() ? UpperAscii(path) + exts.front() : UpperAscii(path);
    if (r.kind == ReferenceKind::Index && ext.empty()) shown = UpperAscii(path) + " (an index)";
    if (!reported.insert(shown).second) continue;
    out.push_back("  " + shown + "  " + ReferenceKindName(r.kind) + ", " + Where(model, r.file, r.line));
  }
  if (out.size() == before) out.push_back("  (none)");
  CalledButDefinedNowhere(model, out);
  OutsideList(model, out);
  DuplicatesList(model, out);
  SourceProblemsList(model, out);
  return out;
}

std::string DotQuoted(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    if (static_cast<unsigned char>(c) < 32) continue;
    q += c;
  }
  return q + "\"";
}

std::string CallGraphDot(const Model& model, const std::vector<bool>* reached, const std::vector<bool>* only,
                         const DotLinks* links, bool builtins) {
  auto shown = [&](size_t d) { return !only || (*only)[d]; };
  auto text = [&](const std::string& s) { return links && links->text ? links->text(s) : s; };
  // A file's name is taken as it is when it is UTF-8 already.
  auto fileText = [&](const std::string& s) { return IsValidUtf8(s) ? s : text(s); };
  auto label = [&](size_t d) {
    const Definition& def = model.definitions[d];
    return def.kind == DefinitionKind::Program ? fileText(DisplayName(model, static_cast<int>(d))) : text(def.name);
  };
  std::string dot = "digraph calls {\n  rankdir=LR;\n  node [shape=box];\n";
  for (size_t f = 0; f < model.files.size(); ++f) {
    std::string nodes;
    for (size_t d = 0; d < model.definitions.size(); ++d) {
      const Definition& def = model.definitions[d];
      if (def.file != static_cast<int>(f) || !shown(d)) continue;
      nodes += "    d" + std::to_string(d) + " [label=" + DotQuoted(label(d)) +
               (reached && !(*reached)[d] ? ", style=dashed" : "") +
               (links && links->href ? ", href=" + DotQuoted(links->href(static_cast<int>(d))) : "") + "];\n";
    }
    if (nodes.empty()) continue;
    dot += "  subgraph cluster_" + std::to_string(f) + " {\n    label=" + DotQuoted(fileText(model.files[f].name)) +
           ";\n" + nodes + "  }\n";
  }
  // One edge per calling pair, with its count; unresolved calls to nodes
  // of their own, drawn apart.
  std::map<std::pair<int, int>, int> edges;
  std::map<std::string, int> unresolvedNodes;
  std::map<std::pair<int, int>, int> unresolvedEdges;
  for (const Reference& r : model.references) {
    if (!IsCallKind(r.kind) || r.from < 0 || !shown(static_cast<size_t>(r.from))) continue;
    if (r.to >= 0) {
      if (shown(static_cast<size_t>(r.to))) ++edges[{r.from, r.to}];
      continue;
    }
    if (r.builtin && !builtins) continue;
    std::string name = CallTargetText(r);
    if (r.kind == ReferenceKind::Run) name.insert(0, "RUN ");
    auto [it, added] = unresolvedNodes.emplace(name, static_cast<int>(unresolvedNodes.size()));
    ++unresolvedEdges[{r.from, it->second}];
  }
  for (const auto& [name, id] : unresolvedNodes) {
    dot += "  u" + std::to_string(id) + " [label=" + DotQuoted(text(name)) + ", shape=ellipse, style=dashed];\n";
  }
  for (const auto& [pair, count] : edges) {
    dot += "  d" + std::to_string(pair.first) + " -> d" + std::to_string(pair.second);
    if (count > 1) dot += " [label=\"" + std::to_string(count) + "\"]";
    dot += ";\n";
  }
  for (const auto& [pair, count] : unresolvedEdges) {
    dot += "  d" + std::to_string(pair.first) + " -> u" + std::to_string(pair.second) + " [style=dashed";
    if (count > 1) dot += ", label=\"" + std::to_string(count) + "\"";
    dot += "];\n";
  }
  return dot + "}\n";
}

}  // namespace vexo
