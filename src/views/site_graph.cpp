/*
 * Turns the model's call graph into HTML: Graphviz DOT text is built as strings, a painter handed
 * in by the caller makes SVG of it, and the SVG is cut out and placed in the page above tables of
 * files by depth. CallGraphBody runs that path, and DrawPicture picks between a picture of the
 * routines and an overview with a box per file. Both DOT writers build node names from indexes, so
 * arrows written last find the nodes written before them. Names and links come through GraphTexts
 * and go into labels and pages as HTML. AppendNeighbourhoods is a separate way in, which needs
 * just the call index and draws nothing.
 */
#include "views/site_graph.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace vexo {

namespace {

/// An attribute value inside a DOT HTML label (the text is HTML already).
std::string LabelAttribute(const std::string& html) {
  // Only the quote is replaced, since it would end the attribute. Escaping & as well would turn an
  // &amp; already in the text into &amp;amp;.
  std::string out;
  for (char c : html) {
    if (c == '"') {
      out += "&quot;";
    } else {
      out += c;
    }
  }
  return out;
}

/// The program definition of each model file (-1 for none).
std::vector<int> ProgramOfFile(const Model& model) {
  // -1 stays for a file without a program definition, so readers must test the sign before using
  // the value as an index.
  std::vector<int> program(model.files.size(), -1);
  for (size_t d = 0; d < model.definitions.size(); ++d) {
    const Definition& def = model.definitions[d];
    // The first program definition of a file wins. A second one in the same file is not in this
    // table, so the graph writers, which compare each definition with it, treat that one as a
    // routine.
    if (def.kind == DefinitionKind::Program && program[static_cast<size_t>(def.file)] < 0)
      program[static_cast<size_t>(def.file)] = static_cast<int>(d);
  }
  return program;
}

/// At most `cap` names of `names`, then "+N more".
std::string SomeNames(const std::vector<std::string>& names, const GraphTexts& texts, size_t cap) {
  // Six names with a cap of 4 give "A, B, C, D, +2 more"; four names give just the four.
  std::string out;
  for (size_t i = 0; i < names.size() && i < cap; ++i) out += (i ? ", " : "") + texts.text(names[i]);
  if (names.size() > cap) out += ", +" + std::to_string(names.size() - cap) + " more";
  return out;
}

/// A file's name in a picture: NAME.EXT without its directories (its
/// tooltip and its page give the path).
std::string ShortName(const std::string& name) { return name.substr(name.rfind('/') + 1); }

// Only 1 takes the singular, so 0 reads "0 calls".
std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The fills of a file's box: it holds a main program, it is reached from one, it is not reached.
// PictureSection tells the reader of blue and grey boxes, so a change of colour here needs a
// change of that text.
constexpr const char* kMainFill = "#cfe0f5";
constexpr const char* kFill = "#f2f5fa";
constexpr const char* kUnreachedFill = "#e6e6e6";
constexpr const char* kNowhere = "#a40000";
constexpr const char* kSoft = "#555555";

// The test for a main program comes first and wins over the depth. A negative depth means that no
// main program reaches the file.
const char* HeadFill(const FileCalls& calls, size_t f) {
  return calls.holdsMain[f] ? kMainFill : calls.depth[f] < 0 ? kUnreachedFill : kFill;
}

/// A call that does not go down the levels (to a file as near to a main
/// program as its caller, or nearer) leaves the levels as they are.
bool Upward(const FileCalls& calls, int from, int to) {
  // Both depths must be known: a call from or to an unreached file is not upward, whatever the
  // other end. From depth 2, a call to depth 2 or 1 gives true and one to depth 3 gives false.
  const int a = calls.depth[static_cast<size_t>(from)], b = calls.depth[static_cast<size_t>(to)];
  return a >= 0 && b >= 0 && b <= a;
}
// Graphviz still draws an edge with this attribute but does not rank its ends by it. Without it a
// call back up would pull the files out of their levels.
constexpr const char* kLoose = " [constraint=false]";

// Opens the graph and leaves its brace open: the caller adds the nodes and edges and the closing
// brace. Ranks run downwards for "TB" and from left to right for "LR". A node statement written
// after this one adds to the defaults set here.
std::string GraphStart(const char* direction) {
  return std::string("digraph calls {\n  rankdir=") + direction +
         ";\n  nodesep=0.25;\n  ranksep=0.55;\n"
         "  node [fontname=\"sans-serif\", fontsize=11];\n  edge [color=\"#56739a\", arrowsize=0.7];\n";
}

/// The nodes of the link scripts' executables, above their main programs;
/// `target` names the node (and port) a program's file is drawn as.
void AddExecutables(std::string& dot, const Model& model, const GraphTexts& texts,
                    const std::function<std::string(int program)>& target) {
  // With no executables the rank group at the end would be empty, so nothing at all is written.
  if (model.executables.empty()) return;
  std::string same;
  for (size_t x = 0; x < model.executables.size(); ++x) {
    const Executable& exe = model.executables[x];
    const std::string id = "x" + std::to_string(x);
    // The label is an HTML label between angle brackets, so the escaped texts go in as they are;
    // the tooltip is a quoted DOT string and has to pass through DotQuoted.
    dot.append("  ")
        .append(id)
        .append(" [shape=box, style=filled, fillcolor=\"#f5ecd0\", label=<<B>")
        .append(texts.text(exe.name))
        .append("</B><BR/><FONT POINT-SIZE=\"9\">")
        .append(texts.text(exe.script))
        .append(", ")
        .append(Plural(exe.programs.size(), "program", "programs"))
        .append("</FONT>>, tooltip=")
        .append(DotQuoted(texts.text(exe.name) + ": the executable " + texts.text(exe.script) + " links"))
        .append("];\n");
    // Only the executable's first program gets an arrow, and front() needs the list to hold at
    // least one. An empty target means that the program's file is not drawn: the executable's node
    // stays, without an arrow.
    const std::string to = target(exe.programs.front());
    if (!to.empty()) dot.append("  ").append(id).append(" -> ").append(to).append(";\n");
    same += " " + id + ";";
  }
  // rank=min puts the executables together on the first rank, above the main programs in a "TB"
  // graph and to their left in an "LR" one.
  dot += "  { rank=min;" + same + " }\n";
}

/// The rank=same groups of the files by depth.
void AddRanks(std::string& dot, const std::map<int, std::vector<std::string>>& byDepth) {
  // Unreached files share no level, so they are left to Graphviz, and a lone node needs no group.
  // Two files at depth 1, f2 and f5, give "{ rank=same; f2; f5; }".
  for (const auto& [depth, nodes] : byDepth) {
    if (depth < 0 || nodes.size() < 2) continue;
    dot += "  { rank=same;";
    for (const std::string& n : nodes) dot += " " + n + ";";
    dot += " }\n";
  }
}

}  // namespace

// Writes one table per file that holds definitions, with the program's name as its head and a row
// for each routine. A definition's cell carries a port made from its index, so an arrow can run
// from row to row, as in "f0:d2 -> f1:d5".
std::string DetailedGraphDot(const Model& model, const CallIndex& index, const FileCalls& calls,
                             const GraphTexts& texts, const GraphLimits& limits) {
  const std::vector<int> program = ProgramOfFile(model);
  std::vector<std::vector<int>> routines(model.files.size());
  for (size_t d = 0; d < model.definitions.size(); ++d) {
    const Definition& def = model.definitions[d];
    // Whatever is not the file's chosen program becomes a row below the head; the order of the
    // definitions in the model is kept.
    if (static_cast<int>(d) != program[static_cast<size_t>(def.file)])
      routines[static_cast<size_t>(def.file)].push_back(static_cast<int>(d));
  }
  std::string dot = GraphStart("TB");
  // The node's own shape is turned off, because the HTML table in the label draws the border and
  // the fill.
  dot += "  node [shape=plaintext];\n";
  std::map<int, std::vector<std::string>> byDepth;
  // Extra rows under a definition's own row: the calls defined nowhere, and the built-ins when the
  // limits ask for them. They carry no port, so no arrow ends at them. At most four names are
  // shown in either row.
  auto marks = [&](int d) {
    std::string rows;
    const std::vector<std::string>& nowhere = index.unresolved[static_cast<size_t>(d)];
    if (!nowhere.empty()) {
      rows += "<TR><TD ALIGN=\"LEFT\"><FONT COLOR=\"" + std::string(kNowhere) + "\" POINT-SIZE=\"9\">calls " +
              SomeNames(nowhere, texts, 4) + " (defined nowhere)</FONT></TD></TR>";
    }
    const std::vector<std::string>& builtins = index.builtins[static_cast<size_t>(d)];
    if (limits.builtins && !builtins.empty()) {
      rows += "<TR><TD ALIGN=\"LEFT\"><FONT COLOR=\"" + std::string(kSoft) + "\" POINT-SIZE=\"9\">built-in " +
              SomeNames(builtins, texts, 4) + "</FONT></TD></TR>";
    }
    return rows;
  };
  // `inner` is label text and goes in as it is, while the link and the tooltip stand inside quotes
  // and have theirs replaced. A definition without a link keeps its port, since arrows still need
  // it, but gets neither link nor tooltip.
  auto cell = [&](int d, const std::string& inner, const std::string& more) {
    const std::string href = texts.href(d);
    std::string td = "<TD PORT=\"d" + std::to_string(d) + "\"" + more;
    if (!href.empty()) td += " HREF=\"" + LabelAttribute(href) + "\" TOOLTIP=\"" + LabelAttribute(texts.name(d)) + "\"";
    return td + ">" + inner + "</TD>";
  };
  for (size_t f = 0; f < model.files.size(); ++f) {
    // A file without definitions has no rows and can be the end of no call, so it gets no node.
    if (!calls.holdsDefinitions[f]) continue;
    const std::string node = "f" + std::to_string(f);
    std::string table =
        "<TABLE BORDER=\"1\" CELLBORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"3\" COLOR=\"#777777\" "
        "BGCOLOR=\"#ffffff\">";
    const std::string head = "<B>" + texts.fileName(ShortName(model.files[f].name)) + "</B>";
    const std::string fill = std::string(" BGCOLOR=\"") + HeadFill(calls, f) + "\"";
    // A file without a program definition still shows its name and fill, but its head has no port,
    // as no definition stands behind it.
    if (program[f] >= 0) {
      table += "<TR>" + cell(program[f], head, fill) + "</TR>" + marks(program[f]);
    } else {
      table.append("<TR><TD").append(fill).append(">").append(head).append("</TD></TR>");
    }
    for (int d : routines[f]) table += "<TR>" + cell(d, texts.name(d), " ALIGN=\"LEFT\"") + "</TR>" + marks(d);
    dot.append("  ").append(node).append(" [label=<").append(table).append("</TABLE>>];\n");
    byDepth[calls.depth[f]].push_back(node);
  }
  AddRanks(dot, byDepth);
  // Node and port of a definition, spelled just as the loop above and `cell` write them; Graphviz
  // would make new, empty nodes for names that do not match.
  auto place = [&](int d) {
    const int f = model.definitions[static_cast<size_t>(d)].file;
    return "f" + std::to_string(f) + ":d" + std::to_string(d);
  };
  AddExecutables(dot, model, texts, place);
  // The calls between files; those inside a file are its page's.
  for (size_t d = 0; d < index.calls.size(); ++d) {
    for (int to : index.calls[d]) {
      const int a = model.definitions[d].file, b = model.definitions[static_cast<size_t>(to)].file;
      if (a == b) continue;
      // An upward call is drawn but loosened, so the levels set by the rank groups hold.
      dot += "  " + place(static_cast<int>(d)) + " -> " + place(to) + (Upward(calls, a, b) ? kLoose : "") + ";\n";
    }
  }
  return dot + "}\n";
}

namespace {

/// The overview's arrows: only the calls down the levels, those back up or
/// across a level would cover the picture (the list below has them all);
/// the calls of the files in one box are one arrow, thicker for more.
std::string OverviewEdges(const FileCalls& calls, const std::vector<std::string>& drawnAs) {
  // Keyed by the names of the drawn boxes, not by files, so calls of files that share a box add
  // up. The map's order also keeps the output the same from run to run.
  std::map<std::pair<std::string, std::string>, int> edges;
  for (const auto& [pair, count] : calls.edges) {
    const std::string& a = drawnAs[static_cast<size_t>(pair.first)];
    const std::string& b = drawnAs[static_cast<size_t>(pair.second)];
    // An empty name is a file drawn nowhere, and two equal names are files in one box, whose arrow
    // would be a loop on it. The test for upward calls uses the files themselves, because a shared
    // box has no depth of its own in `calls`.
    if (a.empty() || b.empty() || a == b || Upward(calls, pair.first, pair.second)) continue;
    // If f1 calls one file of box m2 twice and another three times, the arrow f1 to m2 counts 5.
    edges[{a, b}] += count;
  }
  std::string dot;
  for (const auto& [pair, count] : edges) {
    dot.append("  ").append(pair.first).append(" -> ").append(pair.second);
    // One call keeps the default width; 2 calls give 1.3, 3 to 8 give 1.8, and 9 or more give 2.5.
    if (count > 1) dot.append(" [penwidth=").append(count > 8 ? "2.5" : count > 2 ? "1.8" : "1.3").append("]");
    dot += ";\n";
  }
  return dot;
}

/// A file's box in the overview: its name, its routines, its calls that
/// lead nowhere.
std::string OverviewNode(const Model& model, const GraphTexts& texts, const FileCalls& calls, int program, int f,
                         int routines, int nowhere) {
  const size_t at = static_cast<size_t>(f);
  // Used twice, in the label and in the tooltip, so both give the same count. The program itself
  // is not in it.
  const std::string facts =
      routines == 0 ? std::string("no routines") : Plural(static_cast<size_t>(routines), "routine", "routines");
  std::string label = "<B>" + texts.fileName(ShortName(model.files[at].name));
  label.append("</B><BR/><FONT POINT-SIZE=\"9\">").append(facts).append("</FONT>");
  if (nowhere > 0) {
    label.append("<BR/><FONT POINT-SIZE=\"9\" COLOR=\"")
        .append(kNowhere)
        .append("\">")
        .append(Plural(static_cast<size_t>(nowhere), "call", "calls"))
        .append(" defined nowhere</FONT>");
  }
  std::string node = "  f" + std::to_string(f);
  node.append(" [fillcolor=\"").append(HeadFill(calls, at)).append("\", label=<").append(label).append(">");
  // The box links through the file's program definition, so a file without one, or whose program
  // has no link, is drawn without link and tooltip.
  if (program >= 0 && !texts.href(program).empty()) {
    node.append(", href=")
        .append(DotQuoted(texts.href(program)))
        .append(", tooltip=")
        .append(DotQuoted(texts.fileName(model.files[at].name) + ": " + facts));
  }
  return node + "];\n";
}

/// The name of a level of the overview, above its column.
std::string LevelMark(const std::string& mark, int depth) {
  // The empty style undoes the "rounded,filled" default that the overview sets for its nodes; the
  // mark stands as bare text above its column.
  std::string line = "  " + mark;
  line.append(" [shape=plaintext, style=\"\", fontcolor=\"")
      .append(kSoft)
      .append("\", label=")
      .append(DotQuoted(depth < 0    ? "not reached"
                        : depth == 0 ? "main"
                                     : "depth " + std::to_string(depth)))
      .append("];\n");
  return line;
}

}  // namespace

// Draws single files for the part of each level that `overview` lists and gathers the rest in
// shared boxes. `drawnAs` is the link between the steps: it is filled by the listed files, then
// the boxes of the rest, then the deeper box, and must be complete before the executables and the
// arrows are written from it.
std::string OverviewGraphDot(const Model& model, const CallIndex& index, const FileCalls& calls,
                             const Overview& overview, const GraphTexts& texts) {
  const std::vector<int> program = ProgramOfFile(model);
  std::vector<int> routineCount(model.files.size(), 0), nowhereCount(model.files.size(), 0);
  for (size_t d = 0; d < model.definitions.size(); ++d) {
    const size_t f = static_cast<size_t>(model.definitions[d].file);
    if (static_cast<int>(d) != program[f]) ++routineCount[f];
    // Calls of the program definition count here too, although it is left out of the number of
    // routines.
    nowhereCount[f] += static_cast<int>(index.unresolved[d].size());
  }
  // The levels side by side: a level holds few files, and a screen is wider
  // than it is high.
  std::string dot = GraphStart("LR");
  dot += "  node [shape=box, style=\"rounded,filled\"];\n";
  // Where each file is drawn: its node, or its level's box of the rest.
  std::vector<std::string> drawnAs(model.files.size());
  std::map<int, std::vector<std::string>> byDepth;
  std::string levelMarks;
  for (size_t l = 0; l < overview.levels.size(); ++l) {
    const OverviewLevel& level = overview.levels[l];
    const std::string mark = "l" + std::to_string(l);
    levelMarks += LevelMark(mark, level.depth);
    // An invisible arrow from each mark to the next keeps the columns in order, even where no
    // drawn call joins two neighbouring levels.
    if (l > 0) levelMarks += "  l" + std::to_string(l - 1) + " -> " + mark + " [style=invis];\n";
    std::vector<std::string>& same = byDepth[static_cast<int>(l)];
    same.push_back(mark);
    for (int f : level.files) {
      const size_t at = static_cast<size_t>(f);
      const std::string node = "f" + std::to_string(f);
      drawnAs[at] = node;
      dot += OverviewNode(model, texts, calls, program[at], static_cast<int>(at), routineCount[at], nowhereCount[at]);
      same.push_back(node);
    }
    if (level.more > 0) {
      const std::string node = "m" + std::to_string(l);
      // The anchor must match the heading ids that DepthTables writes: level depth 2 leads to
      // "depth-2", unreached files to "depth-none".
      const std::string anchor = level.depth < 0 ? "depth-none" : "depth-" + std::to_string(level.depth);
      dot += "  " + node + " [fillcolor=\"#ffffff\", color=\"#999999\", label=" +
             DotQuoted("+" + Plural(level.more, "more file", "more files")) + ", href=" + DotQuoted("#" + anchor) +
             ", tooltip=" + DotQuoted("the list of these files below") + "];\n";
      same.push_back(node);
    }
  }
  // The files the levels leave out go to their level's box.
  for (size_t l = 0; l < overview.levels.size(); ++l) {
    if (overview.levels[l].more == 0) continue;
    for (size_t f = 0; f < model.files.size(); ++f) {
      // An empty name tells that the file was not listed in its level. Files without definitions
      // are drawn nowhere and keep the empty name, which OverviewEdges skips.
      if (drawnAs[f].empty() && calls.holdsDefinitions[f] && calls.depth[f] == overview.levels[l].depth)
        drawnAs[f] = "m" + std::to_string(l);
    }
  }
  if (overview.deeperFiles > 0) {
    // One past the last level's index, a key no level uses, so the deeper box gets a rank of its
    // own after the others.
    const size_t last = overview.levels.size();
    dot += "  deeper [fillcolor=\"#ffffff\", color=\"#999999\", label=" +
           DotQuoted("+" + Plural(overview.deeperFiles, "file", "files") + " deeper") +
           ", href=\"#depths\", tooltip=\"the list of every file by depth below\"];\n";
    // This has to follow the loop over the levels' boxes: run earlier, it would also claim the
    // files left over from the drawn levels. Unreached files are excluded, as they are not deeper
    // but outside the levels.
    for (size_t f = 0; f < model.files.size(); ++f) {
      if (drawnAs[f].empty() && calls.holdsDefinitions[f] && calls.depth[f] >= 0) drawnAs[f] = "deeper";
    }
    byDepth[static_cast<int>(last)].push_back("deeper");
  }
  dot += levelMarks;
  // Ranks here are the levels' places, not depths: every level has one.
  for (const auto& [l, nodes] : byDepth) {
    dot += "  { rank=same;";
    for (const std::string& n : nodes) dot += " " + n + ";";
    dot += " }\n";
  }
  // An executable points at whatever stands for its first program's file, which may be a shared
  // box; an empty name leaves the arrow out.
  AddExecutables(dot, model, texts,
                 [&](int p) { return drawnAs[static_cast<size_t>(model.definitions[static_cast<size_t>(p)].file)]; });
  dot += OverviewEdges(calls, drawnAs);
  return dot + "}\n";
}

// Reads the picture's size from the attributes of its svg tag. Returns false when there is no such
// tag or either number is missing; `width` may have been set by then.
bool SvgSize(const std::string& svg, double& width, double& height) {
  const size_t start = svg.find("<svg");
  if (start == std::string::npos) return false;
  const size_t end = svg.find('>', start);
  auto number = [&](const char* attribute, double& value) {
    const size_t at = svg.find(attribute, start);
    // A match behind the end of the tag belongs to an element inside the picture. The space before
    // the names the caller passes keeps "stroke-width" from matching "width".
    if (at == std::string::npos || at > end) return false;
    const char* p = svg.c_str() + at + std::char_traits<char>::length(attribute);
    char* stop = nullptr;
    // strtod stops at the unit, so "812pt" gives 812. `stop` still at `p` means that no digits
    // were read.
    value = std::strtod(p, &stop);
    return stop != p;
  };
  return number(" width=\"", width) && number(" height=\"", height);
}

namespace {

/// The SVG of `dot`'s output, ready to stand in a page: from its <svg> on,
/// without comments.
std::string InlineSvg(const std::string& svg) {
  // What stands before the svg tag, such as the XML declaration and the document type, has no
  // place in the body of an HTML page. The result is empty or starts with "<svg"; DrawPicture
  // counts on those four characters when it inserts a style after them.
  size_t start = svg.find("<svg");
  if (start == std::string::npos) return "";
  std::string out;
  for (size_t i = start; i < svg.size();) {
    size_t open = svg.find("<!--", i);
    if (open == std::string::npos) {
      out.append(svg, i, std::string::npos);
      break;
    }
    out.append(svg, i, open - i);
    // The search starts behind the four characters that open the comment. Text a, a comment and
    // text b come out as ab; a comment that is never closed drops the rest.
    size_t close = svg.find("-->", open + 4);
    if (close == std::string::npos) break;
    i = close + 3;
  }
  return out;
}

/// Moves and zooms the picture: a drag moves it, the wheel and the buttons
/// zoom, "Whole picture" shows it all again.
const char* const kPanZoomScript = R"js(<script>
(function () {
  "use strict";
  var box = document.getElementById("graph");
  var svg = box && box.querySelector("svg");
  var tools = document.getElementById("graph-tools");
  if (!svg || !svg.viewBox || !svg.viewBox.baseVal || !tools) return;
  var view = svg.viewBox.baseVal;
  var home = [view.x, view.y, view.width, view.height];
  function show(x, y, w, h) { view.x = x; view.y = y; view.width = w; view.height = h; }
  function zoom(factor, fx, fy) {
    var w = view.width * factor, h = view.height * factor;
    if (w > home[2] * 2 || w < home[2] / 50) return;
    show(view.x + (view.width - w) * fx, view.y + (view.height - h) * fy, w, h);
  }
  tools.hidden = false;
  tools.addEventListener("click", function (e) {
    var how = e.target.getAttribute("data-zoom");
    if (how === "in") zoom(0.7, 0.5, 0.5);
    if (how === "out") zoom(1 / 0.7, 0.5, 0.5);
    if (how === "home") show(home[0], home[1], home[2], home[3]);
  });
  box.addEventListener("wheel", function (e) {
    e.preventDefault();
    var r = svg.getBoundingClientRect();
    zoom(e.deltaY < 0 ? 0.8 : 1.25, (e.clientX - r.left) / r.width, (e.clientY - r.top) / r.height);
  }, { passive: false });
  var drag = null, moved = false;
  svg.addEventListener("pointerdown", function (e) {
    if (e.button === 0) { drag = { x: e.clientX, y: e.clientY, vx: view.x, vy: view.y }; moved = false; }
  });
  svg.addEventListener("pointermove", function (e) {
    if (!drag) return;
    var dx = e.clientX - drag.x, dy = e.clientY - drag.y;
    if (Math.abs(dx) + Math.abs(dy) > 3) moved = true;
    // The picture keeps its proportions inside its box: the side it fills
    // gives the scale.
    var r = svg.getBoundingClientRect(), scale = Math.max(view.width / r.width, view.height / r.height);
    show(drag.vx - dx * scale, drag.vy - dy * scale, view.width, view.height);
  });
  function stop() { drag = null; }
  svg.addEventListener("pointerup", stop);
  svg.addEventListener("pointerleave", stop);
  svg.addEventListener("click", function (e) { if (moved) { e.preventDefault(); moved = false; } }, true);
})();
</script>
)js";

}  // namespace

namespace {

/// The picture the page shows: every routine when it fits, else the
/// overview; none only when Graphviz draws nothing (`why`).
struct Picture {
  // An empty `svg` means no picture. `note` tells why the overview stands in for the routines, and
  // `why` holds the painter's own message.
  std::string svg, note, why;
  // Chooses which explanation PictureSection prints, and keeps DrawPicture from going on to the
  // overview.
  bool detailed = false;
};

Picture DrawPicture(const Model& model, const CallIndex& index, const FileCalls& calls, const Overview& overview,
                    const GraphTexts& texts, const GraphPainter& draw, const GraphLimits& limits) {
  Picture p;
  // The limit is held against all definitions, programs included. Both conditions are tested
  // before Graphviz runs, so a large application goes straight to the overview.
  if (model.definitions.size() <= limits.routines && overview.whole) {
    std::string svg;
    double w = 0, h = 0;
    if (draw && draw(DetailedGraphDot(model, index, calls, texts, limits), svg, p.why)) {
      // The size is known only once Graphviz has laid the graph out, so a picture may be made and
      // then dropped for being too wide or too high.
      if (SvgSize(svg, w, h) && w <= limits.width && h <= limits.height) {
        p.svg = InlineSvg(svg);
        p.detailed = !p.svg.empty();
      } else {
        p.note = "A picture of every routine would be " + std::to_string(static_cast<long>(w)) + " by " +
                 std::to_string(static_cast<long>(h)) +
                 " points, more than a screen: the program files stand for their routines.";
      }
    } else {
      p.note =
          "The picture of every routine could not be made (" + p.why + "): the program files stand for their routines.";
    }
  } else {
    p.note = "The application has " +
             std::string(model.definitions.size() > limits.routines
                             ? "more than " + std::to_string(limits.routines) + " routines"
                             : "more program files on a level of calls than a screen shows") +
             ": the program files stand for their routines" +
             (overview.whole ? std::string(".") : ", the busiest of each level drawn.");
  }
  // Reached both when the picture of the routines was not tried and when it failed or was too
  // large; `note` already gives the reason.
  if (!p.detailed) {
    std::string svg;
    // A message from the first attempt is already part of `note`. Cleared here, `why` can only
    // speak of the overview.
    p.why.clear();
    if (draw && draw(OverviewGraphDot(model, index, calls, overview, texts), svg, p.why)) p.svg = InlineSvg(svg);
  }
  // The whole picture in one screen at first, however tall.
  if (!p.svg.empty()) p.svg.insert(4, " style=\"max-height: 85vh\"");
  return p;
}

// Takes the picture by reference because it fills in `why` when the painter left no message.
// Without a picture it returns early, and the buttons and the box are not written.
std::string PictureSection(const Model& model, const GraphTexts& texts, Picture& p) {
  std::string html;
  if (p.svg.empty()) {
    if (p.why.empty()) p.why = "the picture could not be made";
    html.append("<p class=\"note\">No picture: ")
        .append(texts.text(p.why))
        .append(
            ".  The list below gives the same levels, and <a href=\"callgraph.dot\">callgraph.dot</a> the whole "
            "graph (Graphviz DOT: <code>dot -Tsvg callgraph.dot</code> draws it).</p>\n");
    return html;
  }
  if (p.detailed) {
    html +=
        "<p>Each box is a program file: its name on top stands for the program, a row for each routine.  The "
        "arrows are the calls from one file to another (the calls inside a file are on its page); a red line "
        "names the routines a routine calls that are defined nowhere.</p>\n";
  } else {
    html.append("<p class=\"note\">")
        .append(texts.text(p.note))
        .append(
            "</p>\n<p>Each box is a program file with its number of routines; the columns go by calls from the main "
            "programs from left to right, and the arrows are the calls from a column to those on its right, thicker "
            "for more calls (the list below the picture counts every call between files).</p>\n");
  }
  html += "<p>Boxes in blue are the main programs, grey ones the files no main program reaches";
  // The sentence is put together in pieces so that yellow boxes are mentioned only when
  // AddExecutables has drawn some.
  if (!model.executables.empty()) html += ", yellow boxes the executables the link scripts make";
  html += ".  Every box leads to its page.</p>\n";
  // The buttons start hidden and the script shows them, so a browser without scripts offers none
  // that do nothing. The script finds them by the id "graph-tools" and the data-zoom values, and
  // the picture by the id "graph": these must change together.
  html +=
      "<p id=\"graph-tools\" hidden><button type=\"button\" data-zoom=\"in\">Zoom in</button> <button "
      "type=\"button\" data-zoom=\"out\">Zoom out</button> <button type=\"button\" data-zoom=\"home\">Whole "
      "picture</button> <span class=\"what\">or drag the picture, and zoom with the wheel</span></p>\n";
  // touch-action none leaves a finger's drag to the script, where the browser would otherwise
  // scroll the page.
  html.append(
          "<div class=\"picture\" id=\"graph\" style=\"overflow: hidden; border: 1px solid #ddd; touch-action: "
          "none\">\n")
      .append(p.svg)
      .append("\n</div>\n");
  return html;
}

/// Every program file by its depth of calls: what the picture shows, whole.
std::string DepthTables(const Model& model, const FileCalls& calls, const GraphTexts& texts) {
  // Stands in for the negative depth as a key: the map is walked in rising order, so the unreached
  // files come last, where -1 would put them first.
  constexpr int kUnreached = 1 << 30;
  std::map<int, std::vector<int>> byDepth;
  for (size_t f = 0; f < model.files.size(); ++f) {
    if (calls.holdsDefinitions[f])
      byDepth[calls.depth[f] < 0 ? kUnreached : calls.depth[f]].push_back(static_cast<int>(f));
  }
  const std::vector<int> program = ProgramOfFile(model);
  std::string html = "<h2 id=\"depths\">Program files by depth of calls from the main programs</h2>\n";
  for (const auto& [depth, files] : byDepth) {
    // The ids of these headings are the targets of the overview's boxes for the files it does not
    // draw singly, and "depths" above is that of the deeper box.
    if (depth == kUnreached) {
      html += "<h3 id=\"depth-none\">Not reached from a main program</h3>\n";
    } else if (depth == 0) {
      html += "<h3 id=\"depth-0\">The main programs</h3>\n";
    } else {
      html.append("<h3 id=\"depth-")
          .append(std::to_string(depth))
          .append("\">")
          .append(Plural(static_cast<size_t>(depth), "call", "calls"))
          .append(" from a main program</h3>\n");
    }
    html += "<table>\n<tr><th>Program file</th><th>Files it calls</th><th>Files calling it</th></tr>\n";
    for (int f : files) {
      const size_t at = static_cast<size_t>(f);
      const std::string name = texts.fileName(model.files[at].name);
      // A file without a program definition, or whose program has no link, is listed by its plain
      // name.
      const std::string href = program[at] >= 0 ? texts.href(program[at]) : std::string();
      html += "<tr><td>";
      if (href.empty()) {
        html += name;
      } else {
        html.append("<a href=\"").append(href).append("\">").append(name).append("</a>");
      }
      html.append("</td><td class=\"num\">")
          .append(std::to_string(calls.fanOut[at]))
          .append("</td><td class=\"num\">")
          .append(std::to_string(calls.fanIn[at]))
          .append("</td></tr>\n");
    }
    html += "</table>\n";
  }
  return html;
}

// Lists all programs of each executable, where the picture has an arrow to the first alone. With
// no executables it returns nothing, so no bare heading is left.
std::string ExecutablesList(const Model& model, const GraphTexts& texts) {
  if (model.executables.empty()) return "";
  std::string html = "<h2>Executables of the link scripts</h2>\n<ul>\n";
  for (const Executable& exe : model.executables) {
    html.append("<li>")
        .append(texts.text(exe.name))
        .append(" <span class=\"what\">(")
        .append(texts.text(exe.script))
        .append(")</span>: ");
    for (size_t i = 0; i < exe.programs.size(); ++i) {
      const int p = exe.programs[i];
      const std::string href = texts.href(p);
      if (i) html += ", ";
      if (href.empty()) {
        html += texts.name(p);
      } else {
        html.append("<a href=\"").append(href).append("\">").append(texts.name(p)).append("</a>");
      }
    }
    html += "</li>\n";
  }
  return html + "</ul>\n";
}

}  // namespace

// Each step feeds the next: the index gives the calls between files, these give the levels, and
// the picture is chosen from all three. The tables come from the same file calls as the picture,
// so their depths agree.
std::string CallGraphBody(const Model& model, const GraphTexts& texts, const GraphPainter& draw,
                          const GraphLimits& limits) {
  std::string body = "<h1>Call graph</h1>\n";
  body.append("<p class=\"meta\">")
      .append(std::to_string(model.definitions.size()))
      .append(" routines and programs in ")
      .append(std::to_string(model.files.size()))
      .append(" program files.</p>\n");
  // Returns before any indexing or drawing, so the painter is not called for an application
  // without programs.
  if (model.definitions.empty()) return body + "<p>The application has no programs.</p>\n";
  const CallIndex index = IndexCalls(model);
  const FileCalls calls = FileCallsOf(model, index, MainPrograms(model));
  const Overview overview = OverviewOf(calls, limits.perLevel, limits.levels);
  Picture picture = DrawPicture(model, index, calls, overview, texts, draw, limits);
  body += PictureSection(model, texts, picture);
  body += DepthTables(model, calls, texts);
  body += ExecutablesList(model, texts);
  // The script looks its elements up as soon as it runs, so it has to come after the picture, and
  // it is of no use without one.
  if (!picture.svg.empty()) body += kPanZoomScript;
  return body;
}

// Makes one table row of three cells: the routine, its callers with theirs, and its calls with
// theirs. `cap` bounds the neighbours as well as the names defined nowhere.
std::string NeighbourhoodHtml(const Model& model, const CallIndex& index, int definition, const GraphTexts& texts,
                              size_t cap) {
  const Neighbourhood around = NeighbourhoodOf(index, definition, cap);
  auto link = [&](int d) {
    const std::string href = texts.href(d);
    return href.empty() ? texts.name(d) : "<a href=\"" + href + "\">" + texts.name(d) + "</a>";
  };
  auto where = [&](int d) {
    // The file of a routine of another file.
    const Definition& def = model.definitions[static_cast<size_t>(d)];
    // No file is named for a program or for a routine in the same file as the row's own.
    if (def.kind == DefinitionKind::Program || def.file == model.definitions[static_cast<size_t>(definition)].file)
      return std::string();
    return " <span class=\"what\">in " + texts.fileName(model.files[static_cast<size_t>(def.file)].name) + "</span>";
  };
  auto more = [](size_t n) { return "+" + std::to_string(n) + " more"; };
  // Serves both cells: `next` is the phrase that leads to the second step, and `nowhere` is null
  // for the callers, since only calls can lead to an undefined name. An entry reads like "SAVE,
  // which calls OPEN, CHECK, +2 more".
  auto side = [&](const NeighbourSide& s, const char* next, const std::vector<std::string>* nowhere) {
    std::string html;
    for (const NeighbourBranch& b : s.near) {
      html += "<li>" + link(b.definition) + where(b.definition);
      if (!b.next.empty()) {
        html += std::string(", ") + next + " ";
        for (size_t i = 0; i < b.next.size(); ++i) html += (i ? ", " : "") + link(b.next[i]);
        if (b.more > 0) html += ", " + more(b.more);
      }
      html += "</li>";
    }
    if (s.more > 0) html += "<li>" + more(s.more) + "</li>";
    if (nowhere) {
      for (size_t i = 0; i < nowhere->size() && i < cap; ++i)
        html += "<li class=\"flag\">" + texts.text((*nowhere)[i]) + ": defined nowhere</li>";
      // With a cap of 5 and seven names, five are listed and this adds "+2 more defined nowhere".
      if (nowhere->size() > cap) html += "<li class=\"flag\">" + more(nowhere->size() - cap) + " defined nowhere</li>";
    }
    // A side with nothing to list shows a dash instead of an empty list.
    return html.empty() ? std::string("\xE2\x80\x94") : "<ul>" + html + "</ul>";
  };
  std::string html = "<tr><th scope=\"row\">" + link(definition) + "</th><td>" +
                     side(around.callers, "called by", nullptr) + "</td><td>" +
                     side(around.calls, "which calls", &index.unresolved[static_cast<size_t>(definition)]);
  // Added while the last cell is still open; the return below closes it.
  if (index.callsItself[static_cast<size_t>(definition)]) html += " <span class=\"what\">(and itself)</span>";
  return html + "</td></tr>\n";
}

// Appends a row for each definition that has neighbours and calls `flush` after it, so the caller
// can empty `out` as it grows. The end of the table is added after the last flush and stays in
// `out` for the caller to write.
void AppendNeighbourhoods(std::string& out, const Model& model, const CallIndex& index,
                          const std::vector<int>& definitions, const GraphTexts& texts,
                          const std::function<void()>& flush) {
  // Remembers that the table is open. `out` itself cannot tell, since `flush` may have emptied it.
  bool any = false;
  for (int d : definitions) {
    const size_t at = static_cast<size_t>(d);
    // Routines with no calls, callers or undefined names get no row; when that holds for the whole
    // list, neither heading nor table is written.
    if (index.calls[at].empty() && index.callers[at].empty() && index.unresolved[at].empty()) continue;
    if (!any) {
      out +=
          "<h2>Two calls away</h2>\n<table class=\"around\">\n<tr><th>Routine</th><th>Its callers, and "
          "theirs</th><th>Its calls, and theirs</th></tr>\n";
      any = true;
    }
    out += NeighbourhoodHtml(model, index, d, texts);
    flush();
  }
  if (any) out += "</table>\n";
}

}  // namespace vexo
