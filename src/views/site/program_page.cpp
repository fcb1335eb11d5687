// A program's page: its routines with their callers and calls, a picture
// of them, and its listing with every call, file and name linked.
#include "views/site/site.h"

#include <algorithm>
#include <set>

#include "platform/files.h"

namespace vexo {

namespace {

/// How many entries a column of a program's picture shows before it says
/// how many more there are.
constexpr size_t kPictureColumn = 40;
/// The longest name a box of the picture holds.
constexpr size_t kPictureLabel = 30;

}  // namespace

class HtmlSite::Impl::LineLinks {
 public:
  LineLinks(const Impl& site, int modelFile) : site_(site) {
    const Model& model = site.app.model;
    refs_ = InLineOrder(site.referencesIn[static_cast<size_t>(modelFile)], sortedRefs_,
                        [&](int i) { return model.references[static_cast<size_t>(i)].line; });
    uses_ = InLineOrder(site.namesIn[static_cast<size_t>(modelFile)], sortedUses_,
                        [&](int i) { return model.names[static_cast<size_t>(i)].line; });
  }
  /// The links of line `number`; lines are asked for in order.
  const std::vector<LineLink>& Of(uint32_t number) {
    const Model& model = site_.app.model;
    line_.clear();
    for (; r_ < refs_->size(); ++r_) {
      const Reference& ref = model.references[static_cast<size_t>((*refs_)[r_])];
      if (ref.line > number) break;
      if (ref.line < number || ref.macro || ref.target.empty()) continue;
      const std::string* href = nullptr;
      const char* kind = "";
      if (IsCallKind(ref.kind) && ref.to >= 0) {
        href = &site_.DefinitionHref(ref.to);
        kind = "c";
      } else if (int f = site_.FileOfReference(ref); f >= 0) {
        href = &site_.pageHref[static_cast<size_t>(f)];
        kind = "f";
      }
      if (href && !href->empty()) line_.push_back(LineLink{ref.line, BaseOfTarget(ref.target), href, kind});
    }
    for (; u_ < uses_->size(); ++u_) {
      size_t u = static_cast<size_t>((*uses_)[u_]);
      const NameUse& use = model.names[u];
      if (use.line > number) break;
      if (use.line < number || site_.useEntry[u] < 0) continue;
      line_.push_back(LineLink{use.line, use.name, &site_.symbolHref[static_cast<size_t>(site_.useEntry[u])], "v"});
    }
    return line_;
  }

 private:
  /// `list` when its entries are in line order already, else a copy in
  /// line order (kept in `sorted`), entries of one line as they were.
  template <class LineOf>
  static const std::vector<int>* InLineOrder(const std::vector<int>& list, std::vector<int>& sorted, LineOf lineOf) {
    auto before = [&](int a, int b) { return lineOf(a) < lineOf(b); };
    if (std::is_sorted(list.begin(), list.end(), before)) return &list;
    sorted = list;
    std::stable_sort(sorted.begin(), sorted.end(), before);
    return &sorted;
  }
  const Impl& site_;
  const std::vector<int>* refs_;
  const std::vector<int>* uses_;
  std::vector<int> sortedRefs_, sortedUses_;
  size_t r_ = 0, u_ = 0;
  std::vector<LineLink> line_;
};

/// A listed line with its words linked: outside quotes and before a
/// comment, a word that names the line's call, file or name.
/// `links` to `end` are the line's.
void HtmlSite::Impl::AppendLinkedLine(std::string& html, std::string_view text, const LineLink* links,
                                      const LineLink* end) const {
  if (links == end) return AppendText(html, text);
  size_t start = text.find_first_not_of(" \t");
  if (start != std::string_view::npos && (text[start] == '*' || UpperAscii(text.substr(start, 5)) == "NOTE ")) {
    return AppendText(html, text);
  }
  size_t plain = 0;  // the start of the text not yet written
  char quote = 0;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
      ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      ++i;
      continue;
    }
    if ((c == '&' || c == '/') && i + 1 < text.size() && text[i + 1] == c) break;
    bool wordStart = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!wordStart) {
      ++i;
      continue;
    }
    size_t wordEnd = i;
    while (wordEnd < text.size() &&
           ((text[wordEnd] >= 'A' && text[wordEnd] <= 'Z') || (text[wordEnd] >= 'a' && text[wordEnd] <= 'z') ||
            (text[wordEnd] >= '0' && text[wordEnd] <= '9') || text[wordEnd] == '_')) {
      ++wordEnd;
    }
    std::string word = UpperAscii(text.substr(i, wordEnd - i));
    const LineLink* found = nullptr;
    for (const LineLink* l = links; l != end; ++l) {
      if (l->word == word && (!found || (*found->kind == 'v' && *l->kind != 'v'))) found = l;
    }
    if (found) {
      AppendText(html, text.substr(plain, i - plain));
      html.append("<a class=\"").append(found->kind).append("\" href=\"").append(*found->href).append("\">");
      AppendText(html, text.substr(i, wordEnd - i));
      html += "</a>";
      plain = wordEnd;
    }
    i = wordEnd;
  }
  AppendText(html, text.substr(plain));
}

/// The routines of a program with their callers and calls, appended to
/// `out`; `flush` is called whenever `out` has grown long.
void HtmlSite::Impl::AppendRoutinesBox(std::string& out, int modelFile, const std::function<void()>& flush) const {
  const Model& model = app.model;
  out +=
      "<h2>Routines, their callers and their calls</h2>\n<table>\n<tr><th>Routine</th><th>Kind</th>"
      "<th>Called by</th><th>Calls</th></tr>\n";
  for (int at : definitionsIn[static_cast<size_t>(modelFile)]) {
    size_t d = static_cast<size_t>(at);
    const Definition& def = model.definitions[d];
    const char* kind = def.kind == DefinitionKind::Program     ? "program"
                       : def.kind == DefinitionKind::Procedure ? "procedure"
                       : def.kind == DefinitionKind::Method    ? "method"
                                                               : "function";
    out.append("<tr><td>").append(DefinitionLink(static_cast<int>(d))).append("</td><td>").append(kind);
    if (def.isStatic) out += " (static)";
    out += "</td><td>";
    bool any = false;
    for (int r : callersOf[d]) {
      const Reference& ref = model.references[static_cast<size_t>(r)];
      if (any) out += ", ";
      any = true;
      out.append(DefinitionLink(ref.from)).append(" (").append(PlaceLink(ref.file, ref.line)).append(")");
      flush();
    }
    if (!any) out += "\xE2\x80\x94";
    out += "</td><td>";
    any = false;
    std::set<int> seen;
    for (int r : callsOf[d]) {
      const Reference& ref = model.references[static_cast<size_t>(r)];
      if (ref.to >= 0 && !seen.insert(ref.to).second) continue;
      if (any) out += ", ";
      any = true;
      if (ref.to >= 0) {
        out += DefinitionLink(ref.to);
      } else {
        out += "<span class=\"flag\">";
        AppendText(out, CallTargetText(ref));
        out.append(ref.kind == ReferenceKind::Run ? " (run)"
                   : ref.builtin                  ? " (built-in)"
                                                  : " (not found)")
            .append("</span>");
      }
      flush();
    }
    if (!any) out += "\xE2\x80\x94";
    out += "</td></tr>\n";
  }
  out += "</table>\n";
}

HtmlSite::Impl::PictureParts HtmlSite::Impl::PartsOfPicture(int modelFile) const {
  const Model& model = app.model;
  PictureParts p;
  std::set<int> inCallers, inCallees;
  std::set<std::string> inOutside;
  std::vector<int>& own = p.own;
  std::vector<int>& callers = p.callers;
  std::vector<int>& callees = p.callees;
  std::vector<std::string>& outside = p.outside;
  own = definitionsIn[static_cast<size_t>(modelFile)];
  for (int d : own) {
    for (int r : callersOf[static_cast<size_t>(d)]) {
      int from = model.references[static_cast<size_t>(r)].from;
      if (from < 0 || model.definitions[static_cast<size_t>(from)].file == modelFile) continue;
      if (inCallers.insert(from).second) callers.push_back(from);
      p.edgesIn.emplace_back(from, d);
    }
    for (int r : callsOf[static_cast<size_t>(d)]) {
      const Reference& ref = model.references[static_cast<size_t>(r)];
      if (ref.to >= 0) {
        if (model.definitions[static_cast<size_t>(ref.to)].file == modelFile) continue;
        if (inCallees.insert(ref.to).second) callees.push_back(ref.to);
        p.edgesOut.emplace_back(d, ref.to);
      } else if (!ref.macro && !ref.builtin && ref.kind != ReferenceKind::Run) {
        if (inOutside.insert(ref.target).second) outside.push_back(ref.target);
        p.edgesOutside.emplace_back(d, ref.target);
      }
    }
  }
  return p;
}

/// The picture of a program's calls: its callers, its routines and what
/// they call, in three columns.
void HtmlSite::Impl::AppendProgramPicture(std::string& out, int modelFile, const std::function<void()>& flush) const {
  const PictureParts p = PartsOfPicture(modelFile);
  const std::vector<int>& own = p.own;
  const std::vector<int>& callers = p.callers;
  const std::vector<int>& callees = p.callees;
  const std::vector<std::string>& outside = p.outside;
  if (callers.empty() && callees.empty() && outside.empty()) return;
  const int boxW = 200, boxH = 22, gap = 8, colGap = 90, top = 24;
  auto rowY = [&](size_t k) { return top + static_cast<int>(k) * (boxH + gap); };
  auto shown = [](size_t n) { return std::min(n, kPictureColumn); };
  size_t rows = std::max({shown(callers.size()), shown(own.size()), shown(callees.size() + outside.size())});
  const bool cut = std::max({callers.size(), own.size(), callees.size() + outside.size()}) > kPictureColumn;
  rows = std::max<size_t>(rows, 1) + (cut ? 1 : 0);  // room for an "and N more" box
  const int width = 3 * boxW + 2 * colGap + 20;
  const int height = rowY(rows) + 10;
  out += "<h2>Calls in a picture</h2>\n<div class=\"picture\">\n";
  std::string& svg = out;
  svg += "<svg class=\"calls\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(height) + "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
         "\" role=\"img\" aria-label=\"Callers, routines and calls\" font-family=\"sans-serif\" "
         "font-size=\"12\">\n";
  const int x[3] = {10, 10 + boxW + colGap, 10 + 2 * (boxW + colGap)};
  const char* heads[3] = {"Called by", "Routines", "Calls"};
  for (int c = 0; c < 3; ++c) {
    svg += "<text x=\"" + std::to_string(x[c]) + "\" y=\"14\" fill=\"#5a5a5a\">" + heads[c] + "</text>\n";
  }
  auto box = [&](int column, size_t row, const std::string& text, const std::string& href, bool dashed) {
    std::string y = std::to_string(rowY(row));
    std::string g = "<rect x=\"" + std::to_string(x[column]) + "\" y=\"" + y + "\" width=\"" + std::to_string(boxW) +
                    "\" height=\"" + std::to_string(boxH) + "\" rx=\"3\" fill=\"#ffffff\" stroke=\"#777777\"" +
                    (dashed ? " stroke-dasharray=\"4 3\"" : "") + "/><text x=\"" + std::to_string(x[column] + 6) +
                    "\" y=\"" + std::to_string(rowY(row) + 15) + "\">" + text + "</text>";
    svg += href.empty() ? g + "\n" : "<a href=\"" + href + "\">" + g + "</a>\n";
  };
  auto line = [&](int fromColumn, size_t fromRow, size_t toRow) {
    svg += "<line x1=\"" + std::to_string(x[fromColumn] + boxW) + "\" y1=\"" +
           std::to_string(rowY(fromRow) + boxH / 2) + "\" x2=\"" + std::to_string(x[fromColumn + 1]) + "\" y2=\"" +
           std::to_string(rowY(toRow) + boxH / 2) + "\" stroke=\"#999999\"/>\n";
    flush();
  };
  auto rowOf = [](const std::vector<int>& list, int d) {
    return static_cast<size_t>(std::find(list.begin(), list.end(), d) - list.begin());
  };
  for (const auto& [from, to] : p.edgesIn) {
    size_t a = rowOf(callers, from), b = rowOf(own, to);
    if (a < kPictureColumn && b < kPictureColumn) line(0, a, b);
  }
  for (const auto& [from, to] : p.edgesOut) {
    size_t a = rowOf(own, from), b = rowOf(callees, to);
    if (a < kPictureColumn && b < kPictureColumn) line(1, a, b);
  }
  for (const auto& [from, name] : p.edgesOutside) {
    size_t a = rowOf(own, from);
    size_t b = callees.size() + static_cast<size_t>(std::find(outside.begin(), outside.end(), name) - outside.begin());
    if (a < kPictureColumn && b < kPictureColumn) line(1, a, b);
  }
  auto more = [&](int column, size_t count) {
    if (count > kPictureColumn) {
      box(column, kPictureColumn, "and " + std::to_string(count - kPictureColumn) + " more", "", true);
    }
  };
  for (size_t k = 0; k < shown(callers.size()); ++k)
    box(0, k, PictureName(callers[k]), DefinitionHref(callers[k]), false);
  more(0, callers.size());
  for (size_t k = 0; k < shown(own.size()); ++k) box(1, k, PictureName(own[k]), DefinitionHref(own[k]), false);
  more(1, own.size());
  for (size_t k = 0; k < shown(callees.size() + outside.size()); ++k) {
    if (k < callees.size()) {
      box(2, k, PictureName(callees[k]), DefinitionHref(callees[k]), false);
    } else {
      box(2, k, Text(outside[k - callees.size()]) + " (not found)", "", true);
    }
  }
  more(2, callees.size() + outside.size());
  out += "</svg>\n</div>\n";
}

std::string HtmlSite::Impl::PictureName(int d) const {
  const Definition& def = app.model.definitions[static_cast<size_t>(d)];
  std::string name = def.kind == DefinitionKind::Program
                         ? app.model.files[static_cast<size_t>(def.file)].name
                         : def.name + " (" + app.model.files[static_cast<size_t>(def.file)].name + ")";
  if (name.size() > kPictureLabel) name = name.substr(0, kPictureLabel - 1) + "~";
  return Name(name);
}

/// A program's page, and the parts of a long listing, handed to `sink`
/// as they are made: no more than a line and a bounded piece are held.
/// A line of a program for the code search, in UTF-8.
void HtmlSite::Impl::AddSearchLine(CodeSearch& search, std::string_view text) const {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    search.AddLine(text);
  } else {
    search.AddLine(page.ToUtf8(text));
  }
}

void HtmlSite::Impl::ProgramPage(int f, const ListingSource& listing, PageSink& sink, CodeSearch& search) const {
  const ApplicationFile& file = app.files[static_cast<size_t>(f)];
  const std::string& pageName = filePage[static_cast<size_t>(f)];
  const std::string title = Name(file.facts.name);
  std::string out = PageHead(title) + Heading(f, "program");
  if (!file.heading.empty()) {
    std::string heading;
    for (std::string_view line : file.heading) {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
      heading += Text(line) + "\n";
    }
    out += "<pre class=\"heading\">" + heading + "</pre>\n";
  }
  constexpr size_t kPiece = 64u << 10;
  sink.Open(pageName);
  auto flush = [&] {
    if (out.size() >= kPiece) {
      sink.Add(out);
      out.clear();
    }
  };
  AppendRoutinesBox(out, file.modelFile, flush);
  AppendProgramPicture(out, file.modelFile, flush);
  LineLinks links(*this, file.modelFile);
  std::string indentStep = Own(std::string(1, settings.verticalLine)) +
                           std::string(static_cast<size_t>(std::max(settings.tabLength - 1, 0)), ' ');
  out += "<h2>Listing</h2>\n<pre class=\"listing\">";
  search.BeginFile(FileNameText(file.facts.path, page), pageName);
  auto shard = [&] {
    auto [name, script] = search.TakeShard();
    if (!name.empty()) sink.Whole(name, script);
  };
  const uint32_t perPart = std::max<uint32_t>(settings.listingPartLines, 1);
  uint32_t number = 0;
  listing(file, [&](const ListedLine& l) {
    ++number;
    if (number > 1 && (number - 1) % perPart == 0) {
      // The listing goes on in its next part.
      uint32_t part = PartOfLine(number);
      std::string next = UrlEncoded(ListingPartName(pageName, part));
      out += "</pre>\n<p><a href=\"" + next + "\">The listing goes on from line " + std::to_string(number) +
             "</a></p>\n" + PageTail();
      sink.Add(out);
      sink.Close();
      shard();
      out = PageHead(title + " (part " + std::to_string(part) + ")") + "<h1>" + title +
            "</h1>\n<p class=\"meta\">program \xC2\xB7 part " + std::to_string(part) + " of the listing, from line " +
            std::to_string(number) + " \xC2\xB7 <a href=\"" + UrlEncoded(ListingPartName(pageName, part - 1)) +
            "\">the lines before</a> \xC2\xB7 <a href=\"" + UrlEncoded(pageName) +
            "\">the program</a></p>\n<pre class=\"listing\" style=\"counter-reset: line " + std::to_string(number - 1) +
            "\">";
      sink.Open(ListingPartName(pageName, part));
    }
    std::string n = std::to_string(number);
    out.append("<span class=\"l\" id=\"L").append(n).append("\"><a class=\"n\" href=\"#L").append(n).append("\"></a>");
    if (l.depth > 0) {
      out += "<span class=\"i\">";
      for (int k = 0; k < l.depth; ++k) out += indentStep;
      out += "</span>";
    }
    AddSearchLine(search, l.text);
    const std::vector<LineLink>& here = links.Of(number);
    AppendLinkedLine(out, l.text, here.data(), here.data() + here.size());
    if (l.cut) out += "<span class=\"flag\"> \xE2\x80\xA6 (the rest of this long line is left out)</span>";
    out += "\n</span>";
    flush();
  });
  out += "</pre>\n" + PageTail();
  sink.Add(out);
  sink.Close();
  shard();
}

}  // namespace vexo
