// The call graph page: the whole graph drawn, or the reason it is not.
#include "views/site/site.h"

namespace vexo {

std::string HtmlSite::Impl::WholeDot() const {
  DotLinks links{[this](int d) { return DefinitionHref(d); },
                 [this](const std::string& text) { return page.ToUtf8(text); }};
  return CallGraphDot(app.model, nullptr, nullptr, &links);
}

/// The SVG of `dot`'s output, ready to stand in a page: from its <svg> on,
/// without comments.
std::string HtmlSite::Impl::InlineSvg(const std::string& svg) {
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
    size_t close = svg.find("-->", open + 4);
    if (close == std::string::npos) break;
    i = close + 3;
  }
  return out;
}

std::string HtmlSite::Impl::CallGraphPage(const std::string& dot, const GraphDrawer& draw) const {
  const Model& model = app.model;
  std::string body = "<h1>Call graph</h1>\n";
  body += "<p class=\"meta\">" + std::to_string(model.definitions.size()) + " routines and programs in " +
          std::to_string(model.files.size()) + " program files.</p>\n";
  std::string svg, why, picture;
  if (model.definitions.empty()) {
    body += "<p>The application has no programs.</p>\n";
  } else if (static_cast<int>(model.definitions.size()) > settings.graphLimit) {
    body += "<p class=\"note\">The application has more than " + std::to_string(settings.graphLimit) +
            " routines: one picture of them all would not be read.  Each program's page draws its callers and "
            "calls; the whole graph is in <a href=\"callgraph.dot\">callgraph.dot</a> (Graphviz DOT).</p>\n";
  } else if (draw && draw(dot, svg, why) && !(picture = InlineSvg(svg)).empty()) {
    body += "<div class=\"picture\">\n" + picture + "\n</div>\n";
    body += "<p>The same graph in Graphviz DOT: <a href=\"callgraph.dot\">callgraph.dot</a>.</p>\n";
  } else {
    if (why.empty()) why = "the picture could not be made";
    body += "<p class=\"note\">No picture: " + HtmlEscaped(why) +
            ".  The graph is in <a href=\"callgraph.dot\">callgraph.dot</a> (Graphviz DOT: <code>dot -Tsvg "
            "callgraph.dot</code> draws it).</p>\n";
  }
  std::vector<int> roots = Roots(model);
  body += "<h2>Roots: routines and programs nobody calls</h2>\n";
  body += DefinitionList(roots, model.definitions.empty() ? "None." : "Every routine is called.");
  return Page("Call graph", body);
}

}  // namespace vexo
