// The call graph page: the application's shape in a picture that fits a
// screen (views/site_graph.h), and the whole graph as DOT beside it.
#include <algorithm>

#include "views/site/site.h"

namespace vexo {

// The links give the DOT text the same routine addresses as the HTML pages, and names converted to
// UTF-8.
std::string HtmlSite::Impl::WholeDot() const {
  DotLinks links{[this](int d) { return DefinitionHref(d); },
                 [this](const std::string& text) { return page.ToUtf8(text); }};
  return CallGraphDot(app.model, nullptr, nullptr, &links);
}

// The functions capture this, so the returned object must not outlive the Impl that made it.
GraphTexts HtmlSite::Impl::Texts() const {
  return {[this](int d) { return DefinitionName(d); }, [this](int d) { return DefinitionHref(d); },
          [this](const std::string& name) { return Name(name); },
          [this](const std::string& text) { return Text(text); }};
}

std::string HtmlSite::Impl::CallGraphPage(const GraphDrawer& draw) const {
  const Model& model = app.model;
  GraphLimits limits;
  // A negative limit is raised to 0 before the cast; -1 turned straight into size_t would become
  // the largest value and lift the limit.
  limits.routines = static_cast<size_t>(std::max(settings.graphLimit, 0));
  limits.builtins = settings.builtins;
  std::string body = CallGraphBody(model, Texts(), draw, limits);
  body += "<h2>Roots: routines and programs nobody calls</h2>\n";
  body += DefinitionList(Roots(model), model.definitions.empty() ? "None." : "Every routine is called.");
  // The link to the DOT file is offered only when there are definitions to draw.
  if (!model.definitions.empty()) {
    body +=
        "<p>The whole graph, every routine and call, in Graphviz DOT: <a "
        "href=\"callgraph.dot\">callgraph.dot</a>.</p>\n";
  }
  return Page("Call graph", body);
}

}  // namespace vexo
