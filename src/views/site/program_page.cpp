// A program's page: its routines with their callers and calls, a picture
// of them, and its listing with every call, file and name linked.
#include "views/site/site.h"

#include <algorithm>
#include <memory>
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

// Walks the references and the names of one model file side by side with the listing. The two
// cursors only move forward, so the whole listing costs one pass over each list, but a line number
// lower than an earlier one gets no links. The site is held by reference and must outlive the
// object.
class HtmlSite::Impl::LineLinks {
 public:
  LineLinks(const Impl& site, int modelFile) : site_(site) {
    const Model& model = site.app.model;
    // refs_ points either at the site's own list or at the member sortedRefs_, and uses_ likewise.
    // Because of the second case an object must not be copied or moved: the pointer would still
    // lead to the old one.
    refs_ = InLineOrder(site.referencesIn[static_cast<size_t>(modelFile)], sortedRefs_,
                        [&](int i) { return model.references[static_cast<size_t>(i)].line; });
    uses_ = InLineOrder(site.namesIn[static_cast<size_t>(modelFile)], sortedUses_,
                        [&](int i) { return model.names[static_cast<size_t>(i)].line; });
  }
  /// The links of line `number`; lines are asked for in order.
  const std::vector<LineLink>& Of(uint32_t number) {
    const Model& model = site_.app.model;
    // The vector is reused, so what a call returns is valid only until the next call.
    line_.clear();
    for (; r_ < refs_->size(); ++r_) {
      const Reference& ref = model.references[static_cast<size_t>((*refs_)[r_])];
      if (ref.line > number) break;
      if (ref.line < number || ref.macro || ref.target.empty()) continue;
      const std::string* href = nullptr;
      const char* kind = "";
      // A call with a known definition links to that definition. Anything else, a call without one
      // included, is tried as a file. The kind letter becomes the link's class and also decides
      // which link wins in AppendCodeLine.
      if (IsCallKind(ref.kind) && ref.to >= 0) {
        href = &site_.DefinitionHref(ref.to);
        kind = "c";
      } else if (int f = site_.FileOfReference(ref); f >= 0) {
        href = &site_.pageHref[static_cast<size_t>(f)];
        kind = "f";
      }
      // AppendCodeLine compares this word with the text folded to capitals, so a link whose word
      // is not in capitals matches nothing.
      if (href && !href->empty()) line_.push_back(LineLink{ref.line, BaseOfTarget(ref.target), href, kind});
    }
    for (; u_ < uses_->size(); ++u_) {
      size_t u = static_cast<size_t>((*uses_)[u_]);
      const NameUse& use = model.names[u];
      if (use.line > number) break;
      // A negative entry marks a use without a page in the names list, and it would be out of
      // range for symbolHref.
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
    // Stable, because AppendCodeLine takes the first fitting link of a line, and entries of one
    // line must therefore keep their order.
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

namespace {

bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsWordStart(c) || IsDigit(c); }

/// The end of the string, comment or number that starts at `i`, with its
/// class in `cls`; `i` itself when none starts there.
size_t PieceEnd(std::string_view text, size_t i, bool slashComments, bool& inComment, const char*& cls) {
  const size_t n = text.size();
  char c = text[i];
  char next = i + 1 < n ? text[i + 1] : '\0';
  if (c == '"' || c == '\'') {
    // A string ends at the next quote of its own kind, with no escapes, so "it's" is one piece.
    // Without a closing quote it runs to the end of the line and does not carry over to the next.
    size_t close = text.find(c, i + 1);
    cls = "s";
    return close == std::string_view::npos ? n : close + 1;
  }
  if ((c == '&' && next == '&') || (slashComments && c == '/' && next == '/')) {
    cls = "r";
    return n;
  }
  if (slashComments && c == '/' && next == '*') {
    size_t close = text.find("*/", i + 2);
    inComment = close == std::string_view::npos;
    cls = "r";
    return inComment ? n : close + 2;
  }
  // A point starts a number only when a digit follows: ".5" is one, while the point of ".T." is
  // not. Digits inside a name such as A1 do not come here, since AppendCodeLine takes the whole
  // word first.
  if (IsDigit(c) || (c == '.' && IsDigit(next))) {
    size_t stop = i;
    while (stop < n && (IsDigit(text[stop]) || text[stop] == '.')) ++stop;
    cls = "d";
    return stop;
  }
  // cls is left as the caller set it, and a null cls is how the caller knows that nothing was
  // found.
  return i;
}

}  // namespace

/// Writes the comment a line starts with (a * or NOTE line, or the rest of
/// a /* */ comment); true when it takes the whole line.  `i` is where the
/// rest of the line starts.
bool HtmlSite::Impl::AppendLeadingComment(std::string& html, std::string_view text, bool& inComment, size_t& i) const {
  i = 0;
  if (inComment) {
    size_t close = text.find("*/");
    size_t stop = close == std::string_view::npos ? text.size() : close + 2;
    html += "<span class=\"r\">";
    AppendText(html, text.substr(0, stop));
    html += "</span>";
    if (close == std::string_view::npos) return true;
    inComment = false;
    i = stop;
    return false;
  }
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  size_t n = text.size();
  // NOTE must stand as a whole word: "NOTES = 1" is code. The test for the end of the line comes
  // first and keeps the index of the next character in range.
  bool note = UpperAscii(text.substr(start, 4)) == "NOTE" &&
              (start + 4 == n || text[start + 4] == ' ' || text[start + 4] == '\t');
  if (text[start] != '*' && !note) return false;
  AppendText(html, text.substr(0, start));
  html += "<span class=\"r\">";
  AppendText(html, text.substr(start));
  html += "</span>";
  return true;
}

/// The end of the control word of several words ("DO WHILE") that `word`
/// (in capitals, ending at `stop`) begins in `text`, or `stop` when it
/// begins none.
size_t HtmlSite::Impl::PhraseEnd(std::string_view text, size_t stop, const std::string& word) const {
  // The first phrase that agrees is returned, so where one phrase begins another, their order in
  // the settings decides.
  for (const std::string& phrase : settings.controlPhrases) {
    // Only a phrase that goes on with a blank after the word can fit. "DO" can begin "DO WHILE",
    // but "D" cannot.
    if (phrase.size() <= word.size() || phrase.compare(0, word.size(), word) != 0 || phrase[word.size()] != ' ') {
      continue;
    }
    size_t at = stop;
    size_t from = word.size();  // in `phrase`, at a blank
    bool agrees = true;
    while (agrees && from < phrase.size()) {
      // At least one blank or tab must separate the words, and any number will do. For "DO  WHILE
      // x" with stop 2, the next word starts at 4 and ends at 9, which is returned.
      size_t start = text.find_first_not_of(" \t", at);
      if (start == at || start == std::string_view::npos) {
        agrees = false;
        break;
      }
      size_t next = phrase.find(' ', from + 1);
      std::string_view part =
          std::string_view(phrase).substr(from + 1, next == std::string::npos ? next : next - from - 1);
      size_t end = start;
      while (end < text.size() && IsWordChar(text[end])) ++end;
      // Only the text is folded, so the phrases in the settings have to be in capitals. Whole
      // words are compared: "DO WHILES" does not agree.
      agrees = UpperAscii(text.substr(start, end - start)) == part;
      at = end;
      from = next == std::string::npos ? phrase.size() : next;
    }
    if (agrees) return at;
  }
  return stop;
}

/// A line of a program coloured and linked: comments, strings, numbers,
/// control words, keywords and built-ins in the style sheet's classes, and a
/// word that names the line's call, file or name linked to it (outside
/// strings and comments).  `links` to `end` are the line's; `inComment`
/// carries a /* */ comment from one line to the next.
void HtmlSite::Impl::AppendCodeLine(std::string& html, std::string_view text, const LineLink* links,
                                    const LineLink* end, bool& inComment) const {
  size_t i = 0;
  if (AppendLeadingComment(html, text, inComment, i)) return;
  const size_t n = text.size();
  // Plain text is not written character by character. It waits between plain and i until a link or
  // span begins, and the last call of upTo writes what is left. Each branch that writes a piece
  // must move plain past it, or that text would appear twice.
  size_t plain = i;  // the start of the text not yet written
  auto upTo = [&](size_t at) { AppendText(html, text.substr(plain, at - plain)); };
  std::string word;
  while (i < n) {
    const char* cls = nullptr;
    size_t stop = PieceEnd(text, i, settings.slashComments, inComment, cls);
    if (!cls && IsWordStart(text[i])) {
      while (stop < n && IsWordChar(text[stop])) ++stop;
      word.assign(text.substr(i, stop - i));
      // Folded in place, so that the one buffer serves all the words of the line.
      for (char& ch : word) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      }
      const LineLink* found = nullptr;
      for (const LineLink* l = links; l != end; ++l) {
        // The first link with this word is kept, except that a call or a file replaces a name.
        // Where a line uses X as a variable and also calls a program X, the word links to the
        // program.
        if (l->word == word && (!found || (*found->kind == 'v' && *l->kind != 'v'))) found = l;
      }
      if (found) {
        upTo(i);
        html.append("<a class=\"").append(found->kind).append("\" href=\"").append(*found->href).append("\">");
        AppendText(html, text.substr(i, stop - i));
        html += "</a>";
        // A linked word gets no colour span, and phrases are not tried for it.
        plain = i = stop;
        continue;
      }
      // Phrases go before single words, so the "DO" of "DO WHILE" is coloured together with its
      // second word instead of being classed alone.
      if (size_t phrase = PhraseEnd(text, stop, word); phrase > stop) {
        stop = phrase;
        cls = "kc";
      } else if (settings.wordClass && (i == 0 || text[i - 1] != '.')) {
        size_t after = text.find_first_not_of(" \t", stop);
        // The same word may be classed differently with a parenthesis after it, blanks between
        // them allowed. This is why there are two caches. A null class is remembered too, and
        // leaves the word in the plain text.
        bool call = after != std::string_view::npos && text[after] == '(';
        // The words of a program come back again and again: each is
        // classed once.
        auto& known = wordClasses[call ? 1 : 0];
        auto at = known.find(word);
        if (at == known.end()) at = known.emplace(word, settings.wordClass(word, call)).first;
        cls = at->second;
      }
    } else if (!cls) {
      ++i;
      continue;
    }
    if (cls) {
      upTo(i);
      html.append("<span class=\"").append(cls).append("\">");
      AppendText(html, text.substr(i, stop - i));
      html += "</span>";
      plain = stop;
    }
    i = stop;
  }
  upTo(n);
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
    // A flag tells whether a comma is due, because the end of out cannot be looked at: flush may
    // just have emptied it.
    bool any = false;
    // Every calling place gets an entry with its own line link, so a routine that calls twice is
    // listed twice. The calls column below differs: it names each known routine once.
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
      // Only calls with a known definition are reduced to one. Those without a definition have no
      // index to compare and appear as often as they occur.
      if (ref.to >= 0 && !seen.insert(ref.to).second) continue;
      if (any) out += ", ";
      any = true;
      if (ref.to >= 0) {
        out += DefinitionLink(ref.to);
      } else {
        out += "<span class=\"flag\">";
        AppendText(out, CallTargetText(ref));
        // RUN is tested first, so a RUN reference is never labelled as built-in or not found.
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

// Sorts the calls of a file's routines into what the picture draws. Calls between two routines of
// the same file are left out on both sides. The sets make each box unique while the vectors keep
// the order of first meeting. The edges are not reduced: two calls between the same pair give two
// edges.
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
      // A reference made outside any definition has a negative from, which cannot be used as an
      // index and has no box to start from.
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
  // Without calls across the file's border there is no picture, even when the file has many
  // routines that call each other.
  if (callers.empty() && callees.empty() && outside.empty()) return;
  const int boxW = 200, boxH = 22, gap = 8, colGap = 90, top = 24;
  // Rows are 30 apart below the column heads: row 0 starts at 24, row 1 at 54.
  auto rowY = [&](size_t k) { return top + static_cast<int>(k) * (boxH + gap); };
  auto shown = [](size_t n) { return std::min(n, kPictureColumn); };
  // Callees and unknown targets share the third column, so their numbers are added before the
  // limit applies.
  size_t rows = std::max({shown(callers.size()), shown(own.size()), shown(callees.size() + outside.size())});
  const bool cut = std::max({callers.size(), own.size(), callees.size() + outside.size()}) > kPictureColumn;
  // With 45 callers, 40 are shown and one row is added, 41 in all. The height is then 24 + 41 * 30
  // + 10 = 1264.
  rows = std::max<size_t>(rows, 1) + (cut ? 1 : 0);  // room for an "and N more" box
  const int width = 3 * boxW + 2 * colGap + 20;
  const int height = rowY(rows) + 10;
  out += "<h2>Calls in a picture</h2>\n<div class=\"picture\">\n";
  std::string& svg = out;
  svg += "<svg class=\"calls\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(height) + "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
         "\" role=\"group\" aria-label=\"Callers, routines and calls\" font-family=\"sans-serif\" "
         "font-size=\"12\">\n";
  // The columns start at 10, 300 and 590. The last ends at 790, which leaves the same margin of 10
  // in the width of 800.
  const int x[3] = {10, 10 + boxW + colGap, 10 + 2 * (boxW + colGap)};
  const char* heads[3] = {"Called by", "Routines", "Calls"};
  for (int c = 0; c < 3; ++c) {
    svg += "<text x=\"" + std::to_string(x[c]) + "\" y=\"14\" fill=\"#5a5a5a\">" + heads[c] + "</text>\n";
  }
  // The text goes in as it is, so callers must pass it already escaped. An empty href gives a box
  // without a link.
  auto box = [&](int column, size_t row, const std::string& text, const std::string& href, bool dashed) {
    std::string y = std::to_string(rowY(row));
    std::string g = "<rect x=\"" + std::to_string(x[column]) + "\" y=\"" + y + "\" width=\"" + std::to_string(boxW) +
                    "\" height=\"" + std::to_string(boxH) + "\" rx=\"3\" fill=\"#ffffff\" stroke=\"#777777\"" +
                    (dashed ? " stroke-dasharray=\"4 3\"" : "") + "/><text x=\"" + std::to_string(x[column] + 6) +
                    "\" y=\"" + std::to_string(rowY(row) + 15) + "\">" + text + "</text>";
    svg += href.empty() ? g + "\n" : "<a href=\"" + href + "\">" + g + "</a>\n";
  };
  // Runs from the middle of a box's right side to the middle of the left side of a box in the next
  // column, so fromColumn may be 0 or 1 only. It writes a whole element before flush, which may
  // empty the buffer.
  auto line = [&](int fromColumn, size_t fromRow, size_t toRow) {
    svg += "<line x1=\"" + std::to_string(x[fromColumn] + boxW) + "\" y1=\"" +
           std::to_string(rowY(fromRow) + boxH / 2) + "\" x2=\"" + std::to_string(x[fromColumn + 1]) + "\" y2=\"" +
           std::to_string(rowY(toRow) + boxH / 2) + "\" stroke=\"#999999\"/>\n";
    flush();
  };
  // Both ends of an edge are in the lists, since PartsOfPicture fills them together. The row found
  // is the box's place in its column.
  auto rowOf = [](const std::vector<int>& list, int d) {
    return static_cast<size_t>(std::find(list.begin(), list.end(), d) - list.begin());
  };
  for (const auto& [from, to] : p.edgesIn) {
    size_t a = rowOf(callers, from), b = rowOf(own, to);
    // An edge is dropped when either end lies past the limit, because that box is not drawn and
    // the line would end at nothing or at the "more" box.
    if (a < kPictureColumn && b < kPictureColumn) line(0, a, b);
  }
  for (const auto& [from, to] : p.edgesOut) {
    size_t a = rowOf(own, from), b = rowOf(callees, to);
    if (a < kPictureColumn && b < kPictureColumn) line(1, a, b);
  }
  for (const auto& [from, name] : p.edgesOutside) {
    size_t a = rowOf(own, from);
    // Unknown targets stand below the callees, so their rows are shifted by the number of callees.
    // With 38 callees the second unknown target is row 39, the last one shown, and the third is
    // left out.
    size_t b = callees.size() + static_cast<size_t>(std::find(outside.begin(), outside.end(), name) - outside.begin());
    if (a < kPictureColumn && b < kPictureColumn) line(1, a, b);
  }
  auto more = [&](int column, size_t count) {
    if (count > kPictureColumn) {
      // Row 40 is the extra row that cut has made room for. With 43 entries the box says "and 3
      // more".
      box(column, kPictureColumn, "and " + std::to_string(count - kPictureColumn) + " more", "", true);
    }
  };
  // The boxes come after the lines because SVG paints in document order, which puts the filled
  // boxes on top.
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

// A program goes by its file's name alone. Other routines have the file's name added, so that
// routines of the same name in different files can be told apart.
std::string HtmlSite::Impl::PictureName(int d) const {
  const Definition& def = app.model.definitions[static_cast<size_t>(d)];
  std::string name = def.kind == DefinitionKind::Program
                         ? app.model.files[static_cast<size_t>(def.file)].name
                         : def.name + " (" + app.model.files[static_cast<size_t>(def.file)].name + ")";
  // A longer name is cut to 29 bytes and a "~", which makes exactly 30. The cut comes before Name
  // makes HTML of the text, so it cannot split an escaped character.
  if (name.size() > kPictureLabel) name = name.substr(0, kPictureLabel - 1) + "~";
  return Name(name);
}

/// A line of a program for the code search, in UTF-8.
void HtmlSite::Impl::AddSearchLine(CodeSearch& search, std::string_view text) const {
  // ASCII is already UTF-8, so such a line needs no conversion. The cast matters where char is
  // signed: bytes from 0x80 up would be negative there and pass the test.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    search.AddLine(text);
  } else {
    search.AddLine(page.ToUtf8(text));
  }
}

namespace {

/// How "Files it opens" names what a reference opens; null for a reference
/// that opens no file.
const char* OpenedAs(ReferenceKind kind) {
  switch (kind) {
    case ReferenceKind::Use: return "table";
    case ReferenceKind::AppendFrom: return "table (APPEND FROM)";
    case ReferenceKind::CopyTo: return "table (COPY TO)";
    case ReferenceKind::Index: return "index";
    case ReferenceKind::SaveTo: return "memory file (SAVE)";
    case ReferenceKind::RestoreFrom: return "memory file (RESTORE)";
    case ReferenceKind::SetView: return "view";
    case ReferenceKind::Format: return "screen format";
    case ReferenceKind::ReportForm: return "report form";
    case ReferenceKind::LabelForm: return "label form";
    case ReferenceKind::SetProcedure: return "procedure file";
    default: return nullptr;
  }
}

}  // namespace

/// What a USE opens with its table: its alias, and the indexes of the same
/// line (added to `taken`, so that they get no row of their own).
std::string HtmlSite::Impl::UseDetails(int modelFile, const Reference& r, const std::vector<int>& indexes,
                                       std::set<int>& taken) const {
  const Model& model = app.model;
  std::string html;
  for (int o : opensIn[static_cast<size_t>(modelFile)]) {
    const TableOpen& open = model.opens[static_cast<size_t>(o)];
    // Stopping here relies on opensIn being in line order.
    if (open.line > r.line) break;
    // The alias is shown only when it differs from the table's name in capitals. The table is
    // compared as well as the line, as several tables may be opened on one line.
    if (open.file == modelFile && open.line == r.line && !open.alias.empty() && open.alias != UpperAscii(open.table) &&
        open.table == BaseOfTarget(r.target)) {
      html += ", alias <span class=\"mono\">" + Text(open.alias) + "</span>";
      break;
    }
  }
  if (indexes.empty()) return html;
  std::string list;
  for (int x : indexes) {
    const Reference& ix = model.references[static_cast<size_t>(x)];
    int at = FileOfReference(ix);
    list += (list.empty() ? "" : ", ") + (at >= 0 ? FileLink(at) : Text(ix.target));
    taken.insert(x);
  }
  return html + (indexes.size() == 1 ? ", with the index " : ", with the indexes ") + list;
}

/// "Files it opens": the tables a program opens, with their aliases and
/// the indexes opened with them, and the other files it names.
void HtmlSite::Impl::AppendFilesItOpens(std::string& out, int modelFile) const {
  const Model& model = app.model;
  struct Row {
    std::string what;  // HTML
    int file = -1;     // Application::files index, or -1
    std::string target;
    std::vector<uint32_t> lines;
  };
  std::vector<Row> rows;
  std::map<std::string, size_t> rowOf;  // kind, file and what -> rows index
  const std::vector<int>& refs = referencesIn[static_cast<size_t>(modelFile)];
  // Filled in a pass of its own, so that a USE finds all the indexes of its line, including those
  // that come after it in refs.
  std::map<uint32_t, std::vector<int>> indexesAt;
  for (int i : refs) {
    const Reference& r = model.references[static_cast<size_t>(i)];
    if (r.kind == ReferenceKind::Index && !r.macro && !r.target.empty()) indexesAt[r.line].push_back(i);
  }
  std::set<int> taken;  // indexes named with their USE
  for (int i : refs) {
    const Reference& r = model.references[static_cast<size_t>(i)];
    const char* what = OpenedAs(r.kind);
    // UseDetails fills taken as the loop runs, so an index is skipped here only when its USE came
    // earlier in refs.
    if (r.macro || r.target.empty() || !what || taken.count(i)) continue;
    std::string html = what;
    if (r.kind == ReferenceKind::Use) {
      auto indexes = indexesAt.find(r.line);
      html += UseDetails(modelFile, r, indexes == indexesAt.end() ? std::vector<int>() : indexes->second, taken);
    }
    int at = FileOfReference(r);
    std::string key = (at >= 0 ? std::to_string(at) : r.target) + "\n" + html;
    // The index stored is the one the new row is about to get, so the push must follow at once
    // whenever something was added.
    auto [place, added] = rowOf.emplace(key, rows.size());
    if (added) rows.push_back(Row{html, at, r.target, {}});
    // Fetched after the push, which may move the rows and leave an earlier reference dangling.
    std::vector<uint32_t>& lines = rows[place->second].lines;
    // Only the last line is compared, which is enough as long as equal lines follow each other in
    // refs.
    if (lines.empty() || lines.back() != r.line) lines.push_back(r.line);
  }
  out += "<h2>Files it opens</h2>\n";
  if (rows.empty()) {
    out += "<p>It opens no file.</p>\n";
    return;
  }
  out += "<table>\n<tr><th>File</th><th>As</th><th>Lines</th></tr>\n";
  for (const Row& row : rows) {
    out += "<tr><td>";
    if (row.file >= 0) {
      out += PathLink(row.file);
    } else {
      AppendText(out, row.target);
      out += " <span class=\"what\">(not in the application)</span>";
    }
    out += "</td><td>" + row.what + "</td><td>";
    for (size_t k = 0; k < row.lines.size(); ++k) out += (k ? ", " : "") + LineNumberLink(modelFile, row.lines[k]);
    out += "</td></tr>\n";
  }
  out += "</table>\n";
}

/// Writes a program's text into its page and the parts that follow it,
/// each line numbered, anchored, coloured and linked.
class HtmlSite::Impl::TextPages {
 public:
  /// `out` holds the page's start; the sink has the page open.
  TextPages(const Impl& site, PageSink& sink, std::string& out, const std::string& pageName, const std::string& title)
      : site_(site), sink_(sink), out_(out), pageName_(pageName), title_(title) {
    // Opened here and closed by NextPart or End, so End must be called once after the last line,
    // even when there was none.
    out_ += "<pre class=\"listing\">";
  }
  /// Called when a part is closed (the code search's shard goes with it).
  std::function<void()> partDone;

  void Line(std::string_view text, bool cut, const std::vector<LineLink>* here) {
    ++number_;
    // At least 1, since a setting of 0 would divide by zero in the next line.
    const uint32_t perPart = std::max<uint32_t>(site_.settings.listingPartLines, 1);
    if (number_ > 1 && (number_ - 1) % perPart == 0) NextPart();
    std::string n = std::to_string(number_);
    out_.append("<span class=\"l\" id=\"L")
        .append(n)
        .append("\"><a class=\"n\" href=\"#L")
        .append(n)
        .append("\" aria-label=\"")
        .append(n)
        .append("\"></a>");
    const LineLink* first = here ? here->data() : nullptr;
    // The lines of a TEXT block are text, up to its ENDTEXT.
    size_t start = text.find_first_not_of(" \t");
    // Eight characters are enough to fold: the seven of ENDTEXT and the one after it, which shows
    // whether the word ends there.
    std::string opening = start == std::string_view::npos ? std::string() : UpperAscii(text.substr(start, 8));
    auto begins = [&](std::string_view word) {
      return opening.compare(0, word.size(), word) == 0 &&
             (opening.size() == word.size() || opening[word.size()] == ' ' || opening[word.size()] == '\t');
    };
    if (inText_ && !begins("ENDTEXT")) {
      out_ += "<span class=\"s\">";
      site_.AppendText(out_, text);
      out_ += "</span>";
    } else {
      inText_ = !inText_ && !inComment_ && begins("TEXT");
      site_.AppendCodeLine(out_, text, first, first ? first + here->size() : nullptr, inComment_);
    }
    if (cut) out_ += "<span class=\"flag\"> \xE2\x80\xA6 (the rest of this long line is left out)</span>";
    out_ += "\n</span>";
    Flush();
  }
  uint32_t Number() const { return number_; }
  /// Ends the last part.
  void End() {
    out_ += "</pre>\n" + site_.PageTail();
    sink_.Add(out_);
    out_.clear();
    sink_.Close();
    // Runs after the page is closed, because the handler writes a file of its own through the same
    // sink.
    if (partDone) partDone();
  }
  void Flush() {
    if (out_.size() >= kPiece) {
      sink_.Add(out_);
      out_.clear();
    }
  }
  static constexpr size_t kPiece = 64u << 10;

 private:
  void NextPart() {
    // number_ is already the first line of the new part, so PartOfLine has to divide the lines at
    // the same places as Line does.
    uint32_t part = site_.PartOfLine(number_);
    std::string next = UrlEncoded(ListingPartName(pageName_, part));
    out_ += "</pre>\n<p><a href=\"" + next + "\">The listing goes on from line " + std::to_string(number_) +
            "</a></p>\n" + site_.PageTail();
    sink_.Add(out_);
    sink_.Close();
    if (partDone) partDone();
    out_ = site_.PageHead(title_ + " (part " + std::to_string(part) + ")") + "<h1>" + title_ +
           "</h1>\n<p class=\"meta\">program \xC2\xB7 part " + std::to_string(part) + " of the listing, from line " +
           std::to_string(number_) + " \xC2\xB7 <a href=\"" + UrlEncoded(ListingPartName(pageName_, part - 1)) +
           "\">the lines before</a> \xC2\xB7 <a href=\"" + UrlEncoded(pageName_) +
           "\">the start of the text</a></p>\n<pre class=\"listing\" style=\"counter-reset: line " +
           std::to_string(number_ - 1) + "\">";
    sink_.Open(ListingPartName(pageName_, part));
  }
  const Impl& site_;
  PageSink& sink_;
  // This is the caller's buffer, not a copy, and the page name and title are references too. All
  // three must outlive this object.
  std::string& out_;
  const std::string& pageName_;
  const std::string& title_;
  // The last line begun, 0 before the first. It runs on through the parts, as do the comment and
  // TEXT states, so a comment may cross from one part to the next.
  uint32_t number_ = 0;
  bool inComment_ = false;
  bool inText_ = false;  // in a TEXT block
};

// Sends one page through the sink in the order it is read: head, routines, neighbourhoods,
// picture, files, listing. The reformatted text follows as a page of its own. One buffer serves
// all the steps and is emptied into the sink whenever it reaches TextPages::kPiece.
void HtmlSite::Impl::ProgramPage(int f, const ProgramSource& source, PageSink& sink, CodeSearch& search) const {
  const ApplicationFile& file = app.files[static_cast<size_t>(f)];
  const std::string& pageName = filePage[static_cast<size_t>(f)];
  const std::string& otherName = reformattedPage[static_cast<size_t>(f)];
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
  // The page has to be open before the first flush, as the sections below may already hand over
  // text.
  sink.Open(pageName);
  auto flush = [&] {
    if (out.size() >= TextPages::kPiece) {
      sink.Add(out);
      out.clear();
    }
  };
  AppendRoutinesBox(out, file.modelFile, flush);
  AppendNeighbourhoods(out, app.model, callIndex, definitionsIn[static_cast<size_t>(file.modelFile)], Texts(), flush);
  AppendProgramPicture(out, file.modelFile, flush);
  AppendFilesItOpens(out, file.modelFile);
  out += "<h2>Text</h2>\n<p class=\"meta\">The file as it is written \xC2\xB7 <a href=\"" + UrlEncoded(otherName) +
         "\">the text the reformat makes of it</a></p>\n";
  search.BeginFile(FileNameText(file.facts.path, page), pageName);
  // Its cursors need the lines in ascending order, so source must deliver them from first to last.
  LineLinks links(*this, file.modelFile);
  TextPages text(*this, sink, out, pageName, title);
  text.partDone = [&] {
    // An empty name means there is no shard to write.
    auto [name, script] = search.TakeShard();
    if (!name.empty()) sink.Whole(name, script);
  };
  std::string reformatted;
  // Each line goes to the listing and the code search as it arrives, so the program's text is not
  // collected here. Only the reformatted text is held whole, for the page written last.
  source(
      file,
      [&](std::string_view line, bool cut) {
        // A new part takes the code search's lines so far with it.
        text.Line(line, cut, &links.Of(text.Number() + 1));
        AddSearchLine(search, line);
      },
      reformatted);
  // Closes the listing's last page, which must happen before ReformattedPage opens another on the
  // same sink.
  text.End();
  ReformattedPage(f, reformatted, sink);
}

/// The page of the reformat's text of a program, as plain text (the
/// program's page has its lines numbered, coloured and linked), or a note
/// that the reformat leaves the file as it is.
void HtmlSite::Impl::ReformattedPage(int f, std::string_view text, PageSink& sink) const {
  const ApplicationFile& file = app.files[static_cast<size_t>(f)];
  const std::string title = Name(file.facts.name) + " reformatted";
  std::string out = PageHead(title) + "<h1>" + title + "</h1>\n<p class=\"meta\">The text the reformat (R) makes of " +
                    Link(pageHref[static_cast<size_t>(f)], Name(file.facts.path)) + "</p>\n";
  sink.Open(reformattedPage[static_cast<size_t>(f)]);
  // Empty text is the sign that the reformat changes nothing, so the page gets a note instead of
  // an empty listing.
  if (text.empty()) {
    out += "<p>The reformat leaves the file as it is.</p>\n" + PageTail();
    sink.Add(out);
    sink.Close();
    return;
  }
  out += "<pre class=\"text\">";
  while (!text.empty()) {
    size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    // The last line may lack a line feed; then everything is removed and the loop ends. "a\r\nb"
    // gives "a" and "b", and a line feed at the very end adds no empty line.
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    AppendText(out, line);
    out += '\n';
    if (out.size() >= TextPages::kPiece) {
      sink.Add(out);
      out.clear();
    }
  }
  out += "</pre>\n" + PageTail();
  sink.Add(out);
  sink.Close();
}

}  // namespace vexo
