#include "views/html.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "formats/memory.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/owned_dir.h"
#include "views/callgraph.h"
#include "views/json.h"
#include "views/site_search.h"
#include "views/symbols.h"

namespace vexo {

namespace {

/// How many entries a column of a program's picture shows before it says
/// how many more there are.
constexpr size_t kPictureColumn = 40;
/// The longest name a box of the picture holds.
constexpr size_t kPictureLabel = 30;

const char* const kStyleSheet =
    R"css(:root { --ink: #1b1b1b; --soft: #5a5a5a; --line: #d0d0d0; --back: #ffffff; --note: #fff6d6; --link: #0645ad; }
* { box-sizing: border-box; }
body { margin: 0; font: 16px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif; color: var(--ink); background: var(--back); }
header.top { border-bottom: 1px solid var(--line); padding: .5rem 1rem; display: flex; flex-wrap: wrap; gap: .25rem 1rem; align-items: baseline; }
header.top .app { font-weight: 600; }
header.top nav a { margin-right: 1rem; }
main { padding: 0 1rem 2rem; max-width: 72rem; }
footer { color: var(--soft); font-size: .85rem; padding: 1rem; border-top: 1px solid var(--line); }
a { color: var(--link); text-decoration: none; }
a:hover, a:focus { text-decoration: underline; }
h1 { font-size: 1.5rem; margin: 1rem 0 .25rem; overflow-wrap: anywhere; }
h2 { font-size: 1.15rem; margin: 1.5rem 0 .5rem; border-bottom: 1px solid var(--line); }
p.meta { color: var(--soft); margin: 0 0 1rem; }
table { border-collapse: collapse; margin: .5rem 0 1rem; display: block; overflow-x: auto; max-width: 100%; }
th, td { border: 1px solid var(--line); padding: .2rem .5rem; text-align: left; vertical-align: top; }
th { background: #f3f3f3; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
td.mono { white-space: pre-wrap; }
code, pre, .mono { font-family: "DejaVu Sans Mono", "Liberation Mono", Consolas, monospace; font-size: .9rem; }
pre { overflow-x: auto; }
pre.listing { line-height: 1.35; border: 1px solid var(--line); padding: .5rem 0; }
pre.listing { counter-reset: line; }
pre.listing .l { counter-increment: line; }
pre.listing .l:target { background: var(--note); }
pre.listing a.n { display: inline-block; width: 5.5ch; padding-right: 1ch; margin-right: 1ch; text-align: right; color: var(--soft); border-right: 1px solid var(--line); user-select: none; -webkit-user-select: none; }
pre.listing a.n::before { content: counter(line); }
pre.listing .i { color: #9a9a9a; }
pre.heading { background: #f7f7f7; padding: .5rem; border-left: 3px solid var(--line); white-space: pre-wrap; }
pre.screen { display: inline-block; line-height: 1.1; border: 2px solid var(--ink); padding: .25rem; background: #101010; color: #e8e8e8; }
.note { background: var(--note); border: 1px solid #e5d48a; padding: .4rem .6rem; margin: .5rem 0; }
.box { border: 1px solid var(--line); padding: .25rem .75rem; margin: .75rem 0; }
ul.files { columns: 18rem; padding-left: 1.2rem; }
ul.files li { break-inside: avoid; }
.what { color: var(--soft); }
.flag { color: #8a4b00; }
#search { margin: .75rem 0; }
#search input { font: inherit; padding: .3rem .5rem; width: min(30rem, 100%); }
#found { margin: .25rem 0 0; padding-left: 1.2rem; }
#code-found h3 { font-size: 1rem; margin: .75rem 0 .25rem; }
ul.lines { list-style: none; padding-left: 0; margin: 0; }
ul.lines li { white-space: pre-wrap; overflow-wrap: anywhere; }
ul.lines a.n { display: inline-block; min-width: 6ch; margin-right: 1ch; text-align: right; }
svg { max-width: 100%; height: auto; }
svg a text { fill: var(--link); }
@media (max-width: 40rem) { body { font-size: 15px; } main { padding: 0 .5rem 1rem; } pre.listing a.n { width: 4.5ch; } }
@media print {
  header.top nav, #search, footer { display: none; }
  a { color: inherit; }
  pre.listing, pre.screen { border: none; }
  pre.listing { white-space: pre-wrap; }
  pre.screen { background: none; color: black; }
  h2 { break-after: avoid; }
  table { break-inside: avoid; }
}
)css";

const char* const kSearchScript = R"js(// Finds files, routines and names, and text in the programs, as one types.
(function () {
  "use strict";
  var box = document.getElementById("search");
  var input = document.getElementById("search-text");
  var found = document.getElementById("found");
  var whole = document.getElementById("search-whole");
  var code = document.getElementById("code-found");
  if (!box || !input || !found || typeof VEXO_INDEX === "undefined") return;
  box.hidden = false;
  var items = Array.prototype.slice.call(document.querySelectorAll("ul.files li"));

  function clear(node) {
    while (node.firstChild) node.removeChild(node.firstChild);
  }
  function element(tag, text) {
    var node = document.createElement(tag);
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function showNames() {
    var wanted = input.value.trim().toUpperCase();
    items.forEach(function (li) {
      li.hidden = wanted !== "" && li.getAttribute("data-name").indexOf(wanted) < 0;
    });
    clear(found);
    if (wanted === "") return;
    var shown = 0;
    for (var i = 0; i < VEXO_INDEX.length && shown < 50; i++) {
      var entry = VEXO_INDEX[i];
      if (entry[0].toUpperCase().indexOf(wanted) < 0) continue;
      var li = element("li");
      var a = element("a", entry[0]);
      a.href = entry[2];
      li.appendChild(a);
      li.appendChild(document.createTextNode(" " + entry[1]));
      found.appendChild(li);
      shown++;
    }
  }

  // The words of the code (search-words.js), and the texts of the lines
  // (a script per part of a program, loaded when a result needs it).
  var LINE = 4294967296;  // a place is file * LINE + line
  var SHOWN = 100;        // the most lines a search shows
  var words = null;
  var shards = {};
  var pending = {};
  function wordList() {
    if (words === null) {
      words = [];
      VEXO_CODE.words.split("\n").forEach(function (row) {
        var cut = row.indexOf(" ");
        if (cut > 0) words.push([row.slice(0, cut), row.slice(cut + 1)]);
      });
    }
    return words;
  }
  function termsOf(text) {
    var upper = text.replace(/[a-z]+/g, function (s) { return s.toUpperCase(); });
    return upper.match(/[A-Z0-9_\u0080-\uffff]+/g) || [];
  }
  function addPlaces(postings, places) {
    var file = 0;
    postings.split(";").forEach(function (group) {
      var cut = group.indexOf(":");
      file += parseInt(group.slice(0, cut), 36);
      var line = 0;
      group.slice(cut + 1).split(",").forEach(function (step) {
        line += parseInt(step, 36);
        places[file * LINE + line] = true;
      });
    });
  }
  function placesOf(term, prefix) {
    var list = wordList(), places = {}, lo = 0, hi = list.length;
    while (lo < hi) {
      var mid = (lo + hi) >> 1;
      if (list[mid][0] < term) lo = mid + 1; else hi = mid;
    }
    for (var i = lo; i < list.length; i++) {
      var word = list[i][0];
      if (prefix ? word.lastIndexOf(term, 0) !== 0 : word !== term) break;
      addPlaces(list[i][1], places);
    }
    return places;
  }
  function partName(name, part) {
    if (part <= 1) return name;
    var dot = name.lastIndexOf(".");
    return name.slice(0, dot) + "@" + part + name.slice(dot);
  }
  function load(name) {
    if (shards[name] || pending[name]) return;
    pending[name] = true;
    var script = element("script");
    script.src = encodeURIComponent(name);
    script.onerror = function () { arrived(name, 1, []); };
    document.head.appendChild(script);
  }
  function arrived(name, first, lines) {
    shards[name] = {first: first, lines: lines};
    delete pending[name];
    if (Object.keys(pending).length === 0) showCode();
  }
  window.VEXO_LINES = arrived;

  function showCode() {
    clear(code);
    var terms = termsOf(input.value);
    if (terms.length === 0 || typeof VEXO_CODE === "undefined") return;
    var prefix = !(whole && whole.checked);
    var hits = null;
    terms.forEach(function (term) {
      var places = placesOf(term, prefix);
      hits = hits === null ? Object.keys(places).map(Number) : hits.filter(function (p) { return places[p]; });
    });
    hits.sort(function (a, b) { return a - b; });
    var files = {};
    hits.forEach(function (p) { files[Math.floor(p / LINE)] = true; });
    var fileCount = Object.keys(files).length;
    code.appendChild(element("h2", "In the code"));
    code.appendChild(element("p", hits.length === 0 ? "No line of a program has it." :
        (hits.length === 1 ? "1 line" : hits.length + " lines") + " in " +
        (fileCount === 1 ? "1 program" : fileCount + " programs") +
        (hits.length > SHOWN ? ", the first " + SHOWN + " shown." : ".")));
    var list = null, last = -1;
    for (var i = 0; i < hits.length && i < SHOWN; i++) {
      var file = Math.floor(hits[i] / LINE), line = hits[i] % LINE;
      var names = VEXO_CODE.files[file];
      var part = Math.floor((line - 1) / VEXO_CODE.parts) + 1;
      if (file !== last) {
        var heading = element("h3");
        var page = element("a", names[0]);
        page.href = encodeURIComponent(names[1]);
        heading.appendChild(page);
        code.appendChild(heading);
        list = element("ul");
        list.className = "lines";
        code.appendChild(list);
        last = file;
      }
      var shardName = partName(names[2], part);
      var shard = shards[shardName];
      if (!shard) load(shardName);
      var li = element("li");
      var a = element("a", String(line));
      a.className = "n";
      a.href = encodeURIComponent(partName(names[1], part)) + "#L" + line;
      li.appendChild(a);
      var text = shard ? shard.lines[line - shard.first] : undefined;
      li.appendChild(element("code", text === undefined ? "\u2026" : text.trim()));
      list.appendChild(li);
    }
  }

  function showAll() {
    showNames();
    showCode();
  }
  input.addEventListener("input", showAll);
  if (whole) whole.addEventListener("change", showCode);
})();
)js";

struct KindLabel {
  const char* kind;
  const char* title;  // of the index's list
  const char* one;    // one file of the kind
};

const KindLabel kKinds[] = {
    {"program", "Programs", "program"},
    {"database", "Databases", "database"},
    {"dbase3_index", "dBASE indexes (NDX)", "dBASE index"},
    {"clipper_index", "Clipper indexes (NTX)", "Clipper index"},
    {"fox_index", "FoxBASE indexes (IDX)", "FoxBASE index"},
    {"dbase4_index", "dBASE IV multiple indexes (MDX)", "multiple index"},
    {"memory", "Memory files", "memory file"},
    {"reportform", "Report forms", "report form"},
    {"labelform", "Label forms", "label form"},
    {"vue_file", "Views", "view"},
    {"format", "Screen formats", "screen format"},
    {"undocumented", "Other files", "file"},
};

const KindLabel& LabelOf(const std::string& kind) {
  for (const KindLabel& k : kKinds) {
    if (kind == k.kind) return k;
  }
  return kKinds[std::size(kKinds) - 1];
}

/// NAME of "DIR\NAME.EXT" in capitals: what a program's file name stands for.
std::string BaseOfTarget(std::string_view written) {
  DosName name = ReadDosName(written);
  std::string_view target = name.parts.empty() ? std::string_view() : std::string_view(name.parts.back());
  size_t colon = target.rfind(':');
  if (colon != std::string_view::npos) target.remove_prefix(colon + 1);
  size_t dot = target.rfind('.');
  if (dot != std::string_view::npos && dot > 0) target = target.substr(0, dot);
  return UpperAscii(target);
}

/// The group of files a reference names, or "" when it names no file of a page.
const char* GroupOfReference(ReferenceKind kind) {
  switch (kind) {
    case ReferenceKind::Use:
    case ReferenceKind::AppendFrom:
    case ReferenceKind::CopyTo: return "database";
    case ReferenceKind::Index: return "index";
    case ReferenceKind::SaveTo:
    case ReferenceKind::RestoreFrom: return "memory";
    case ReferenceKind::SetView: return "vue_file";
    case ReferenceKind::Format: return "format";
    case ReferenceKind::ReportForm: return "reportform";
    case ReferenceKind::LabelForm: return "labelform";
    case ReferenceKind::SetProcedure: return "program";
    default: return "";
  }
}

/// The group a file of a kind is named in: one for every kind of index.
std::string GroupOfKind(const std::string& kind) {
  if (kind == "dbase3_index" || kind == "clipper_index" || kind == "fox_index" || kind == "dbase4_index") {
    return "index";
  }
  return kind;
}

/// "1 record", "2 records".
std::string Counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Number(double value, int decimals) {
  char text[64];
  int n = std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 15), value);
  return n > 0 && static_cast<size_t>(n) < sizeof text ? std::string(text) : std::string("?");
}

/// One link of a program line: the word it is on, and where it goes.
struct LineLink {
  uint32_t line;
  std::string word;         // in capitals
  const std::string* href;  // one of the site's links, kept by the site
  const char* kind;         // its class in the page: "c" a call, "f" a file, "v" a name
};

}  // namespace

namespace {

/// Appends `text` with &, <, >, " and ' written as HTML references.
void AppendEscaped(std::string& out, std::string_view text) {
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* ref = nullptr;
    switch (text[i]) {
      case '&': ref = "&amp;"; break;
      case '<': ref = "&lt;"; break;
      case '>': ref = "&gt;"; break;
      case '"': ref = "&quot;"; break;
      case '\'': ref = "&#39;"; break;
      default: continue;
    }
    out.append(text.data() + plain, i - plain);
    out += ref;
    plain = i + 1;
  }
  out.append(text.data() + plain, text.size() - plain);
}

}  // namespace

std::string HtmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  AppendEscaped(out, text);
  return out;
}

std::string ListingPartName(const std::string& page, uint32_t part) { return OwnedDirectory::PartName(page, part); }

std::string UrlEncoded(std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
        c == '-' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string PageNameOf(std::string_view path) {
  std::string name;
  for (char ch : path) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') {
      name += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-') {
      name += ch;
    } else if (c == '/') {
      name += '~';
    } else {
      name += '_';
    }
  }
  if (name.size() > 200) name.resize(200);
  if (name.empty() || name[0] == '.') name.insert(0, "_");
  return name + ".html";
}

struct HtmlSite::Impl {
  const Application& app;
  SiteSettings settings;
  const CodePage& page;
  std::vector<SymbolEntry> symbols;
  std::vector<int> useEntry;                  // Model::names index -> symbols index
  std::vector<std::string> filePage;          // per Application::files: its page, "" for none
  std::vector<std::string> definitionHref;    // per definition: the link to its line, "" for none
  std::vector<std::string> pageHref;          // per Application::files: its page as a link
  std::vector<int> modelFileToApp;            // Model::files index -> Application::files index
  std::vector<std::string> symbolPage;        // per symbols entry
  std::vector<std::string> symbolHref;        // per symbols entry: its page as a link
  std::map<std::string, int> byGroupAndBase;  // "group:BASE" -> Application::files index
  std::map<std::string, int> byPath;          // the path on disk -> Application::files index
  std::vector<std::string> fileNames;         // every file of the site
  std::vector<std::vector<int>> callersOf;    // per definition: the references that reach it
  std::vector<std::vector<int>> callsOf;      // per definition: its call references
  // Per model file: its references, name uses and definitions.
  std::vector<std::vector<int>> referencesIn, namesIn, definitionsIn;
  std::map<std::string, int> fileAtPath;                   // disk path -> Application::files index
  std::map<std::pair<std::string, int>, int> fieldSymbol;  // (NAME, table) -> symbols index
  /// The lines that open each table (its base name): USE, APPEND FROM, COPY TO.
  std::map<std::string, std::map<int, std::vector<uint32_t>>> tableUses;

  Impl(const Application& a, const SiteSettings& s) : app(a), settings(s), page(*a.codePage) {}

  // ---- texts ----------------------------------------------------------------

  /// Users' text: converted from the code page, control characters shown
  /// as their pictures, escaped.
  std::string Text(std::string_view raw) const {
    std::string out;
    AppendText(out, raw);
    return out;
  }
  void AppendText(std::string& out, std::string_view raw) const {
    // Most texts are printable ASCII, the same in every code page.
    bool plain = std::all_of(raw.begin(), raw.end(), [](char c) { return c >= ' ' && c <= '~'; });
    if (plain) return AppendEscaped(out, raw);
    std::string utf8 = page.ToUtf8(raw);
    std::string shown;
    shown.reserve(utf8.size());
    for (char ch : utf8) {
      unsigned char c = static_cast<unsigned char>(ch);
      if ((c < 32 && c != '\t') || c == 127) {
        char32_t picture = c == 127 ? 0x2421 : 0x2400 + c;
        shown += static_cast<char>(0xE0 | (picture >> 12));
        shown += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
        shown += static_cast<char>(0x80 | (picture & 0x3F));
      } else {
        shown += ch;
      }
    }
    AppendEscaped(out, shown);
  }
  /// A file name: UTF-8 as it is when it is valid, else from the code page.
  std::string Name(const std::string& name) const { return Text(FileNameText(name, page)); }
  /// VEXO's own characters (code page 437).
  std::string Own(std::string_view raw) const { return HtmlEscaped(Cp437ToUtf8(raw)); }

  std::string Link(const std::string& href, const std::string& html) const {
    return "<a href=\"" + href + "\">" + html + "</a>";
  }
  /// The part of a listing that shows line `line`: the one rule every link
  /// to a line follows.
  uint32_t PartOfLine(uint32_t line) const {
    return line == 0 ? 1 : (line - 1) / std::max<uint32_t>(settings.listingPartLines, 1) + 1;
  }
  void AppendPageHref(std::string& out, int appFile, uint32_t line = 0) const {
    size_t f = static_cast<size_t>(appFile);
    uint32_t part = PartOfLine(line);
    out += part == 1 ? pageHref[f] : UrlEncoded(ListingPartName(filePage[f], part));
    if (line > 0) out.append("#L").append(std::to_string(line));
  }
  std::string PageHref(int appFile, uint32_t line = 0) const {
    std::string href;
    AppendPageHref(href, appFile, line);
    return href;
  }
  const std::string& DefinitionHref(int d) const { return definitionHref[static_cast<size_t>(d)]; }
  std::string DefinitionName(int d) const {
    const Definition& def = app.model.definitions[static_cast<size_t>(d)];
    if (def.kind == DefinitionKind::Program) return Name(app.model.files[static_cast<size_t>(def.file)].name);
    return Text(def.name);
  }
  std::string DefinitionLink(int d) const {
    const std::string& href = DefinitionHref(d);
    return href.empty() ? DefinitionName(d) : Link(href, DefinitionName(d));
  }
  /// The file's path (relative to the filespec's directory) linked to its
  /// page: the lists of the index name files by their paths, so that two
  /// files of one name in two folders are told apart.
  std::string PathLink(int f) const {
    const ApplicationFile& file = app.files[static_cast<size_t>(f)];
    if (filePage[static_cast<size_t>(f)].empty()) return Name(file.facts.path);
    return Link(PageHref(f), Name(file.facts.path));
  }
  std::string FileLink(int f) const {
    const ApplicationFile& file = app.files[static_cast<size_t>(f)];
    if (filePage[static_cast<size_t>(f)].empty()) return Name(file.facts.name);
    return Link(PageHref(f), Name(file.facts.name));
  }
  /// "NAME.PRG:12" linked to the line.
  std::string PlaceLink(int modelFile, uint32_t line) const {
    int f = modelFileToApp[static_cast<size_t>(modelFile)];
    std::string text = Name(app.model.files[static_cast<size_t>(modelFile)].name) + ":" + std::to_string(line);
    return f < 0 ? text : Link(PageHref(f, line), text);
  }
  std::string LineNumberLink(int modelFile, uint32_t line) const {
    int f = modelFileToApp[static_cast<size_t>(modelFile)];
    return f < 0 ? std::to_string(line) : Link(PageHref(f, line), std::to_string(line));
  }

  /// A page's start, up to its body.
  std::string PageHead(const std::string& title) const {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           title + " \xC2\xB7 VEXO</title>\n<link rel=\"stylesheet\" href=\"vexo.css\">\n</head>\n<body>\n" +
           "<header class=\"top\"><span class=\"app\">VEXO</span><nav><a href=\"index.html\">Application</a>"
           "<a href=\"callgraph.html\">Call graph</a><a href=\"names.html\">Names</a></nav></header>\n<main>\n";
  }
  /// A page's end, after its body.
  std::string PageTail(bool search = false) const {
    std::string html = "</main>\n<footer>Written by VEXO " + HtmlEscaped(settings.version) + "</footer>\n";
    if (search)
      html +=
          "<script src=\"search-index.js\"></script>\n<script src=\"search-words.js\"></script>\n"
          "<script src=\"vexo.js\"></script>\n";
    return html + "</body>\n</html>\n";
  }
  std::string Page(const std::string& title, const std::string& body, bool search = false) const {
    return PageHead(title) + body + PageTail(search);
  }

  std::string Problems(int f) const {
    const ApplicationFile& file = app.files[static_cast<size_t>(f)];
    std::string html;
    if (!file.readable) html += "<p class=\"note\">The file cannot be read.</p>\n";
    if (const std::vector<std::string>* problems = RecordProblems(file.record)) {
      for (const std::string& p : *problems) html += "<p class=\"note\">" + Text(p) + "</p>\n";
    }
    return html;
  }

  std::string Heading(int f, const std::string& what) const {
    const ApplicationFile& file = app.files[static_cast<size_t>(f)];
    std::string html = "<h1>" + Name(file.facts.name) + "</h1>\n<p class=\"meta\">" + what + " \xC2\xB7 " +
                       Name(file.facts.path) + " \xC2\xB7 " + std::to_string(file.facts.size) + " bytes";
    if (!file.facts.modified.empty()) html += " \xC2\xB7 modified " + HtmlEscaped(file.facts.modified);
    if (!file.inSet) html += " \xC2\xB7 found beside the files of the set";
    return html + "</p>\n" + Problems(f);
  }

  // ---- set-up ---------------------------------------------------------------

  /// The links to each file's page and each definition's line, made once
  /// for every page that shows them.
  void PrepareLinks() {
    const Model& model = app.model;
    pageHref.resize(app.files.size());
    for (size_t f = 0; f < app.files.size(); ++f) pageHref[f] = UrlEncoded(filePage[f]);
    definitionHref.resize(model.definitions.size());
    for (size_t d = 0; d < model.definitions.size(); ++d) {
      const Definition& def = model.definitions[d];
      int f = modelFileToApp[static_cast<size_t>(def.file)];
      if (f >= 0) definitionHref[d] = PageHref(f, def.line);
    }
  }

  void Prepare() {
    const Model& model = app.model;
    std::set<std::string> taken = {"index.html", "callgraph.html", "names.html",      "callgraph.dot",
                                   "vexo.css",   "vexo.js",        "search-index.js", "search-words.js"};
    fileNames.assign(taken.begin(), taken.end());
    auto settle = [&taken](std::string name) {
      if (taken.count(name)) {
        std::string stem = name.substr(0, name.size() - 5);
        for (int k = 2;; ++k) {
          std::string next = stem + "-" + std::to_string(k) + ".html";
          if (!taken.count(next)) {
            name = next;
            break;
          }
        }
      }
      taken.insert(name);
      return name;
    };
    modelFileToApp.assign(model.files.size(), -1);
    filePage.resize(app.files.size());
    for (size_t f = 0; f < app.files.size(); ++f) {
      const ApplicationFile& file = app.files[f];
      if (file.modelFile >= 0) modelFileToApp[static_cast<size_t>(file.modelFile)] = static_cast<int>(f);
      if (file.facts.kind == "undocumented" || !file.readable) continue;
      if (file.facts.kind == "program" && file.modelFile < 0) continue;
      filePage[f] = settle(PageNameOf(file.facts.path));
      fileNames.push_back(filePage[f]);
      if (file.facts.kind == "program") fileNames.push_back(CodeSearch::ShardName(filePage[f]));
      std::string key = GroupOfKind(file.facts.kind) + ":" + BaseOfTarget(file.facts.name);
      byGroupAndBase.emplace(key, static_cast<int>(f));
      byPath.emplace(file.diskPath, static_cast<int>(f));
    }
    PrepareLinks();
    symbols = Symbols(model);
    useEntry.assign(model.names.size(), -1);
    symbolPage.resize(symbols.size());
    for (size_t s = 0; s < symbols.size(); ++s) {
      for (int u : symbols[s].uses) useEntry[static_cast<size_t>(u)] = static_cast<int>(s);
      symbolPage[s] = settle("name-" + PageNameOf(symbols[s].name));
      symbolHref.push_back(UrlEncoded(symbolPage[s]));
      fileNames.push_back(symbolPage[s]);
    }
    IndexModel();
  }

  /// Each file's definitions, names and references, each routine's callers
  /// and calls, and the program lines that open each table.
  void IndexModel() {
    const Model& model = app.model;
    callersOf.resize(model.definitions.size());
    callsOf.resize(model.definitions.size());
    referencesIn.resize(model.files.size());
    namesIn.resize(model.files.size());
    definitionsIn.resize(model.files.size());
    for (size_t d = 0; d < model.definitions.size(); ++d) {
      definitionsIn[static_cast<size_t>(model.definitions[d].file)].push_back(static_cast<int>(d));
    }
    for (size_t u = 0; u < model.names.size(); ++u) {
      int file = model.names[u].file;
      if (file >= 0) namesIn[static_cast<size_t>(file)].push_back(static_cast<int>(u));
    }
    for (size_t f = 0; f < app.files.size(); ++f) fileAtPath.emplace(app.files[f].diskPath, static_cast<int>(f));
    for (size_t k = 0; k < symbols.size(); ++k) {
      if (symbols[k].what != NameClass::Field) continue;
      for (int t : symbols[k].tables) fieldSymbol.emplace(std::make_pair(symbols[k].name, t), static_cast<int>(k));
    }
    // A USE found on disk counts for that database only ('\n' and its
    // path), any other use for the databases of its name.
    auto usesOf = [&](int file, uint32_t line, const std::string& base) -> std::map<int, std::vector<uint32_t>>& {
      auto used = app.data.usedAt.find({file, line});
      return tableUses[used == app.data.usedAt.end() ? base : "\n" + used->second];
    };
    for (const TableOpen& open : model.opens) {
      if (open.file >= 0) usesOf(open.file, open.line, UpperAscii(open.table))[open.file].push_back(open.line);
    }
    for (const Reference& r : model.references) {
      if ((r.kind == ReferenceKind::Use || r.kind == ReferenceKind::AppendFrom || r.kind == ReferenceKind::CopyTo) &&
          !r.macro && r.file >= 0) {
        std::string base = BaseOfTarget(r.target);
        (r.kind == ReferenceKind::Use ? usesOf(r.file, r.line, base) : tableUses[base])[r.file].push_back(r.line);
      }
    }
    for (size_t i = 0; i < model.references.size(); ++i) {
      const Reference& r = model.references[i];
      if (r.file >= 0) referencesIn[static_cast<size_t>(r.file)].push_back(static_cast<int>(i));
      if (!IsCallKind(r.kind)) continue;
      if (r.to >= 0) callersOf[static_cast<size_t>(r.to)].push_back(static_cast<int>(i));
      if (r.from >= 0) callsOf[static_cast<size_t>(r.from)].push_back(static_cast<int>(i));
    }
  }

  int FileOfReference(const Reference& r) const {
    const char* group = GroupOfReference(r.kind);
    if (!*group || r.target.empty() || r.found == Reference::kOutside) return -1;
    // The database a USE was found as on disk.
    if (r.kind == ReferenceKind::Use) {
      auto used = app.data.usedAt.find({r.file, r.line});
      auto at = used == app.data.usedAt.end() ? byPath.end() : byPath.find(used->second);
      if (at != byPath.end()) return at->second;
    }
    auto found = byGroupAndBase.find(std::string(group) + ":" + BaseOfTarget(r.target));
    return found == byGroupAndBase.end() ? -1 : found->second;
  }

  // ---- program pages --------------------------------------------------------

  /// The links of a program file's lines, found line by line as the
  /// listing goes: its references and name uses are walked in line order,
  /// and only one line's links are held.
  class LineLinks {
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
  void AppendLinkedLine(std::string& html, std::string_view text, const LineLink* links, const LineLink* end) const {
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
  void AppendRoutinesBox(std::string& out, int modelFile, const std::function<void()>& flush) const {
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

  /// What a program's picture shows: its callers in other files, its
  /// routines, what they call in other files and the calls that reach
  /// nothing of the model; and the lines between them.
  struct PictureParts {
    std::vector<int> own, callers, callees;
    std::vector<std::string> outside;
    std::vector<std::pair<int, int>> edgesIn, edgesOut;     // (caller, own) and (own, callee)
    std::vector<std::pair<int, std::string>> edgesOutside;  // (own, name)
  };

  PictureParts PartsOfPicture(int modelFile) const {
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
  void AppendProgramPicture(std::string& out, int modelFile, const std::function<void()>& flush) const {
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
      size_t b =
          callees.size() + static_cast<size_t>(std::find(outside.begin(), outside.end(), name) - outside.begin());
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

  std::string PictureName(int d) const {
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
  void AddSearchLine(CodeSearch& search, std::string_view text) const {
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      search.AddLine(text);
    } else {
      search.AddLine(page.ToUtf8(text));
    }
  }

  void ProgramPage(int f, const ListingSource& listing, PageSink& sink, CodeSearch& search) const {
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
              "\">the program</a></p>\n<pre class=\"listing\" style=\"counter-reset: line " +
              std::to_string(number - 1) + "\">";
        sink.Open(ListingPartName(pageName, part));
      }
      std::string n = std::to_string(number);
      out.append("<span class=\"l\" id=\"L")
          .append(n)
          .append("\"><a class=\"n\" href=\"#L")
          .append(n)
          .append("\"></a>");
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

  // ---- data file pages ------------------------------------------------------

  /// The programs that open a table, grouped by program, each line linked.
  std::string UsedBy(const std::string& path, const std::string& base) const {
    const Model& model = app.model;
    std::map<int, std::vector<uint32_t>> lines;
    for (const std::string& key : {"\n" + path, base}) {
      auto uses = tableUses.find(key);
      if (uses == tableUses.end()) continue;
      for (const auto& [file, list] : uses->second) lines[file].insert(lines[file].end(), list.begin(), list.end());
    }
    if (lines.empty()) return "<h2>Programs that use it</h2>\n<p>No program of the application names it.</p>\n";
    std::string html = "<h2>Programs that use it</h2>\n<ul>\n";
    for (auto& [file, list] : lines) {
      std::sort(list.begin(), list.end());
      list.erase(std::unique(list.begin(), list.end()), list.end());
      std::string places;
      for (uint32_t line : list) places += (places.empty() ? "" : ", ") + LineNumberLink(file, line);
      int f = modelFileToApp[static_cast<size_t>(file)];
      html += "<li>" + (f >= 0 ? FileLink(f) : Name(model.files[static_cast<size_t>(file)].name)) +
              (list.size() == 1 ? ": line " : ": lines ") + places + "</li>\n";
    }
    return html + "</ul>\n";
  }

  int SymbolOfField(const std::string& field, int table) const {
    auto found = fieldSymbol.find(std::make_pair(UpperAscii(field), table));
    return found == fieldSymbol.end() ? -1 : found->second;
  }

  int TableOfFile(const ApplicationFile& file) const {
    for (size_t t = 0; t < app.data.tables.size(); ++t) {
      if (app.data.tables[t].path == file.diskPath) return static_cast<int>(t);
    }
    return -1;
  }

  std::string DatabasePage(int f, const DatabaseRecord& r) const {
    const ApplicationFile& file = app.files[static_cast<size_t>(f)];
    std::string body = Heading(f, "database");
    std::string date =
        IsoDateText(UpdateYearOf(std::clamp(r.year, 0, 255)), std::clamp(r.month, 0, 99), std::clamp(r.day, 0, 99));
    body += "<table>\n<tr><th>Kind</th><td>" + HtmlEscaped(DatabaseVersionName(r.version)) +
            "</td></tr>\n<tr><th>Records</th><td class=\"num\">" + std::to_string(r.records) +
            "</td></tr>\n<tr><th>Last update</th><td>" + date +
            "</td></tr>\n<tr><th>Record length</th><td class=\"num\">" + std::to_string(r.recordLength) +
            "</td></tr>\n<tr><th>Header length</th><td class=\"num\">" + std::to_string(r.headerLength) +
            "</td></tr>\n</table>\n";
    int table = TableOfFile(file);
    body +=
        "<h2>Structure</h2>\n<table>\n<tr><th>#</th><th>Field</th><th>Type</th><th>Width</th><th>Dec</th>"
        "<th>Offset</th><th>Tag</th></tr>\n";
    for (size_t k = 0; k < r.fields.size(); ++k) {
      const FieldRecord& field = r.fields[k];
      int s = table >= 0 ? SymbolOfField(field.name, table) : -1;
      std::string name =
          s >= 0 ? Link(UrlEncoded(symbolPage[static_cast<size_t>(s)]), Text(field.name)) : Text(field.name);
      body += "<tr><td class=\"num\">" + std::to_string(k + 1) + "</td><td class=\"mono\">" + name + "</td><td>" +
              HtmlEscaped(FieldTypeName(field.type, r.version)) + "</td><td class=\"num\">" +
              std::to_string(field.width) + "</td><td class=\"num\">" + std::to_string(field.decimals) +
              "</td><td class=\"num\">" + std::to_string(field.offset) + "</td><td>" + (field.mdxTag ? "yes" : "") +
              "</td></tr>\n";
    }
    body += "</table>\n";
    std::string indexes;
    for (const IndexOfTable& index : app.data.indexes) {
      if (table < 0 || index.table != table) continue;
      auto where = fileAtPath.find(index.path);
      int at = where != fileAtPath.end() && !filePage[static_cast<size_t>(where->second)].empty() ? where->second : -1;
      std::string name = Name(index.name) + (index.tag.empty() ? "" : " tag " + Text(index.tag));
      indexes += "<tr><td>" + (at >= 0 ? Link(PageHref(at), name) : name) + "</td><td class=\"mono\">" +
                 Text(index.key) + "</td><td class=\"mono\">" + Text(index.forCondition) + "</td><td>" +
                 (index.unique ? "unique" : "") + (index.unique && index.descending ? ", " : "") +
                 (index.descending ? "descending" : "") + "</td></tr>\n";
    }
    body += "<h2>Indexes on it</h2>\n";
    body += indexes.empty()
                ? "<p>No index of the application is on it.</p>\n"
                : "<table>\n<tr><th>Index</th><th>Key</th><th>For</th><th></th></tr>\n" + indexes + "</table>\n";
    body += UsedBy(file.diskPath, BaseOfTarget(file.facts.name));
    return Page(Name(file.facts.name), body);
  }

  std::string TableCell(const IndexTable& t) const {
    if (t.table.empty()) return "none: " + Text(t.why);
    auto found = byGroupAndBase.find("database:" + BaseOfTarget(t.table));
    return found == byGroupAndBase.end() ? Name(t.table) : FileLink(found->second);
  }

  std::string IndexPage(int f, const IndexRecord& r) const {
    const ApplicationFile& file = app.files[static_cast<size_t>(f)];
    std::string body = Heading(f, LabelOf(file.facts.kind).one);
    body += "<table>\n<tr><th>Key</th><td class=\"mono\">" + Text(r.key) + "</td></tr>\n";
    if (!r.forCondition.empty()) body += "<tr><th>For</th><td class=\"mono\">" + Text(r.forCondition) + "</td></tr>\n";
    body += "<tr><th>Key length</th><td class=\"num\">" + std::to_string(r.keyLength) + "</td></tr>\n";
    body += std::string("<tr><th>Unique</th><td>") + (r.unique ? "yes" : "no") + "</td></tr>\n";
    body += std::string("<tr><th>Descending</th><td>") + (r.descending ? "yes" : "no") + "</td></tr>\n";
    body += "<tr><th>Table</th><td>" + (file.tables.empty() ? std::string("\xE2\x80\x94") : TableCell(file.tables[0])) +
            "</td></tr>\n</table>\n";
    return Page(Name(file.facts.name), body);
  }

  std::string MdxPage(int f, const MdxRecord& r) const {
    const ApplicationFile& file = app.files[static_cast<size_t>(f)];
    std::string body = Heading(f, "multiple index");
    body += "<p>Database named in its header: " + Text(r.database) +
            "; tags announced: " + std::to_string(r.announcedTags) + ".</p>\n";
    body += "<table>\n<tr><th>Tag</th><th>Key</th><th>Type</th><th></th><th>Table</th></tr>\n";
    for (size_t k = 0; k < r.tags.size(); ++k) {
      const MdxTagRecord& t = r.tags[k];
      body += "<tr><td class=\"mono\">" + Text(t.name) + "</td><td class=\"mono\">" + Text(t.key) + "</td><td>" +
              Text(std::string(1, static_cast<char>(t.type))) + "</td><td>" + (t.unique ? "unique" : "") +
              (t.unique && t.descending ? ", " : "") + (t.descending ? "descending" : "") + "</td><td>" +
              (k < file.tables.size() ? TableCell(file.tables[k]) : std::string("\xE2\x80\x94")) + "</td></tr>\n";
    }
    return Page(Name(file.facts.name), body + "</table>\n");
  }

  std::string MemoryValue(const MemoryVariable& v) const {
    switch (v.type) {
      case 'C':
        if (v.screen) return "<span class=\"what\">(a saved screen)</span>";
        return "<span class=\"mono\">" + Text(v.text) + "</span>" +
               (v.truncated ? "<span class=\"what\"> \xE2\x80\xA6</span>" : "");
      case 'N': return Number(v.number, v.decimals);
      case 'D': {
        int year = 0, month = 0, day = 0;
        if (v.number <= 0 || !CalendarDate(v.number, year, month, day) || year < 1 || year > 9999) return "(blank)";
        return IsoDateText(year, month, day);
      }
      case 'L': return v.logical ? ".T." : ".F.";
      case 'A':
        return std::to_string(v.rows) + (v.columns > 0 ? " \xC3\x97 " + std::to_string(v.columns) : "") + " elements";
      default: return "<span class=\"flag\">unknown type</span>";
    }
  }

  std::string MemoryPage(int f, const MemoryRecord& r) const {
    const ApplicationFile& file = app.files[static_cast<size_t>(f)];
    std::string body = Heading(f, "memory file");
    if (r.kind == MemoryFileKind::NotMemory) body += "<p class=\"note\">This is not a memory file.</p>\n";
    if (r.kind == MemoryFileKind::Doubtful) body += "<p class=\"note\">This may not be a memory file.</p>\n";
    body += "<table>\n<tr><th>Variable</th><th>Type</th><th>Scope</th><th>Value</th></tr>\n";
    for (const MemoryVariable& v : r.variables) {
      std::string name = v.name;
      while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.pop_back();
      if (v.row > 0) {
        name = "[" + std::to_string(v.row) + (v.column > 0 ? "," + std::to_string(v.column) : "") + "]";
      }
      unsigned char type = v.type >= 32 && v.type < 127 ? v.type : '?';
      body += "<tr><td class=\"mono\">" + Text(name) + "</td><td>" + Text(std::string(1, static_cast<char>(type))) +
              "</td><td>" +
              (v.row > 0    ? ""
               : v.isPublic ? "public"
                            : "private") +
              "</td><td>" + MemoryValue(v) + "</td></tr>\n";
    }
    return Page(Name(file.facts.name), body + "</table>\n");
  }

  std::string Optional(const std::optional<std::string>& text) const {
    return text ? "<span class=\"mono\">" + Text(*text) + "</span>" : "\xE2\x80\x94";
  }

  std::string ReportFormPage(int f, const ReportFormRecord& r) const {
    const ApplicationFile& file = app.files[static_cast<size_t>(f)];
    std::string body = Heading(f, "report form");
    body += "<table>\n<tr><th>Title</th><td>" + Optional(r.title) + "</td></tr>\n<tr><th>Group on</th><td>" +
            Optional(r.group) + "</td></tr>\n<tr><th>Group heading</th><td>" + Optional(r.groupHeader) +
            "</td></tr>\n<tr><th>Subgroup on</th><td>" + Optional(r.subgroup) +
            "</td></tr>\n<tr><th>Subgroup heading</th><td>" + Optional(r.subHeader) + "</td></tr>\n" +
            "<tr><th>Page</th><td>" + std::to_string(r.pageWidth) + " wide, " + std::to_string(r.pageLength) +
            " long, margins " + std::to_string(r.leftMargin) + " and " + std::to_string(r.rightMargin) +
            "</td></tr>\n<tr><th>Options</th><td>" + (r.doubleSpace ? "double spaced; " : "") +
            (r.summaryOnly ? "summary only; " : "") + (r.groupPage ? "a page per group; " : "") +
            (r.ejectBefore ? "eject before; " : "") + (r.ejectAfter ? "eject after; " : "") +
            (r.plainPage ? "plain pages; " : "") + "</td></tr>\n</table>\n";
    body +=
        "<h2>Columns</h2>\n<table>\n<tr><th>#</th><th>Contents</th><th>Heading</th><th>Width</th><th>Dec</th>"
        "<th>Totals</th></tr>\n";
    for (size_t k = 0; k < r.columns.size(); ++k) {
      const FormColumn& c = r.columns[k];
      body += "<tr><td class=\"num\">" + std::to_string(k + 1) + "</td><td class=\"mono\">" + Text(c.contents) +
              "</td><td>" + Optional(c.header) + "</td><td class=\"num\">" + std::to_string(c.width) +
              "</td><td class=\"num\">" + std::to_string(c.decimals) + "</td><td>" + (c.totals ? "yes" : "") +
              "</td></tr>\n";
    }
    return Page(Name(file.facts.name), body + "</table>\n");
  }

  std::string LabelFormPage(int f, const LabelFormRecord& r) const {
    const ApplicationFile& file = app.files[static_cast<size_t>(f)];
    std::string body = Heading(f, "label form");
    body += "<p>Labels " + std::to_string(r.width) + " wide and " + std::to_string(r.height) + " high, " +
            std::to_string(r.across) + " across, left margin " + std::to_string(r.leftMargin) + ", " +
            std::to_string(r.linesBetween) + " lines and " + std::to_string(r.spacesBetween) +
            " spaces between them.</p>\n<table>\n<tr><th>Line</th><th>Contents</th></tr>\n";
    for (size_t k = 0; k < r.lines.size(); ++k) {
      body += "<tr><td class=\"num\">" + std::to_string(k + 1) + "</td><td class=\"mono\">" + Text(r.lines[k]) +
              "</td></tr>\n";
    }
    return Page(Name(file.facts.name), body + "</table>\n");
  }

  std::string FileNamed(const std::string& group, const std::string& name) const {
    auto found = byGroupAndBase.find(group + ":" + BaseOfTarget(name));
    return found == byGroupAndBase.end() ? Text(name) : Link(PageHref(found->second), Text(name));
  }

  std::string ViewPage(int f, const ViewRecord& r) const {
    const ApplicationFile& file = app.files[static_cast<size_t>(f)];
    std::string body = Heading(f, "view");
    body +=
        "<table>\n<tr><th>Area</th><th>Database</th><th>Alias</th><th>Indexes</th><th>Format</th>"
        "<th>Related into</th><th>Filter</th></tr>\n";
    for (const AreaRecord& a : r.areas) {
      std::string indexes;
      for (const std::string& i : a.indexFiles) indexes += (indexes.empty() ? "" : ", ") + FileNamed("index", i);
      body += "<tr><td class=\"num\">" + std::to_string(a.number) + (a.number == r.selected ? " (selected)" : "") +
              "</td><td>" + FileNamed("database", a.database) + "</td><td>" + Text(a.alias) + "</td><td>" + indexes +
              "</td><td>" + (a.formatFile.empty() ? "" : FileNamed("format", a.formatFile)) + "</td><td>" +
              (a.related ? Text(a.relatedInto) + " by <span class=\"mono\">" + Text(a.relationText) + "</span>" : "") +
              "</td><td class=\"mono\">" + Text(a.filterText) + "</td></tr>\n";
    }
    body += "</table>\n";
    if (!r.fields.empty()) {
      std::string fields;
      for (const std::string& name : r.fields) fields += (fields.empty() ? "" : ", ") + Text(name);
      body += "<p>Fields: <span class=\"mono\">" + fields + "</span></p>\n";
    }
    return Page(Name(file.facts.name), body);
  }

  std::string ScreenPage(int f, const ScreenRecord& r) const {
    const ApplicationFile& file = app.files[static_cast<size_t>(f)];
    std::string body = Heading(f, "screen format");
    // The map as drawn, and the same drawn with users' texts marked, so
    // that each cell is converted from its own character set.
    ScreenGrid grid, marks;
    grid.fill(' ');
    marks.fill(' ');
    for (const ScreenCommand& c : r.commands) {
      DrawScreenCommand(grid, c);
      ScreenCommand marked = c;
      if (!c.chr && c.kind != ScreenCommandKind::Box) marked.text.assign(c.text.size(), '\x01');
      DrawScreenCommand(marks, marked);
    }
    std::string map;
    for (int row = 0; row < kScreenRows; ++row) {
      for (int col = 0; col < kScreenCols; ++col) {
        size_t cell = static_cast<size_t>(row) * kScreenCols + static_cast<size_t>(col);
        char c = static_cast<char>(grid[cell]);
        map += marks[cell] == '\x01' ? Text(std::string_view(&c, 1)) : Own(std::string_view(&c, 1));
      }
      map += "\n";
    }
    body += "<h2>Screen map</h2>\n<pre class=\"screen\">" + map + "</pre>\n";
    if (r.stopsAtRead) body += "<p>The map shows the commands before the first READ.</p>\n";
    body +=
        "<h2>Commands</h2>\n<table>\n<tr><th>Line</th><th>Row</th><th>Column</th><th>Command</th>"
        "<th>Text</th></tr>\n";
    for (const ScreenCommand& c : r.commands) {
      const char* kind = c.kind == ScreenCommandKind::Say   ? "SAY"
                         : c.kind == ScreenCommandKind::Get ? "GET"
                         : c.kind == ScreenCommandKind::Box ? (c.isDouble ? "double box" : "box")
                                                            : "REPLICATE";
      std::string text = c.chr ? "CHR(" + std::to_string(c.code) + ")" : Text(c.text);
      if (c.kind == ScreenCommandKind::Box) {
        text = "to " + std::to_string(c.row2) + ", " + std::to_string(c.col2) + (c.complete ? "" : " (incomplete)");
      }
      body += "<tr><td class=\"num\">" + std::to_string(c.line) + "</td><td class=\"num\">" + std::to_string(c.row) +
              "</td><td class=\"num\">" + std::to_string(c.col) + "</td><td>" + kind + "</td><td class=\"mono\">" +
              text + "</td></tr>\n";
    }
    return Page(Name(file.facts.name), body + "</table>\n");
  }

  // ---- names ----------------------------------------------------------------

  std::string SymbolPage(size_t s) const {
    const SymbolEntry& e = symbols[s];
    const Model& model = app.model;
    std::string body = "<h1 class=\"mono\">" + Text(e.name) + "</h1>\n<p class=\"meta\">" +
                       Text(SymbolDescription(e, app.data)) + "</p>\n";
    if (e.assignedNeverRead) body += "<p class=\"note\">Assigned but never read.</p>\n";
    if (e.readNeverAssigned) body += "<p class=\"note\">Read but never assigned.</p>\n";
    for (int t : e.tables) {
      const TableFile& table = app.data.tables[static_cast<size_t>(t)];
      auto found = byGroupAndBase.find("database:" + table.base);
      if (found != byGroupAndBase.end()) body += "<p>Database: " + FileLink(found->second) + "</p>\n";
    }
    std::map<int, std::vector<int>> byFile;
    for (int u : e.uses) byFile[model.names[static_cast<size_t>(u)].file].push_back(u);
    body += "<h2>Uses</h2>\n<table>\n<tr><th>Program</th><th>Line</th><th>Use</th></tr>\n";
    for (const auto& [file, uses] : byFile) {
      int f = modelFileToApp[static_cast<size_t>(file)];
      std::string program = f >= 0 ? FileLink(f) : Name(model.files[static_cast<size_t>(file)].name);
      for (int u : uses) {
        const NameUse& use = model.names[static_cast<size_t>(u)];
        std::string kind = UseKindName(use.kind);
        if (use.kind == UseKind::Declared && use.declaration != Declaration::None) {
          kind += " " + std::string(DeclarationName(use.declaration));
        }
        if (use.alias) kind += " as " + model.AliasOf(use).text() + "->" + use.name.text();
        if (use.macro) kind += " (macro)";
        body.append("<tr><td>").append(program).append("</td><td class=\"num\">");
        std::string number = std::to_string(use.line);
        if (f >= 0) {
          body += "<a href=\"";
          AppendPageHref(body, f, use.line);
          body.append("\">").append(number).append("</a>");
        } else {
          body += number;
        }
        body += "</td><td>";
        AppendText(body, kind);
        body += "</td></tr>\n";
      }
    }
    return Page(Text(e.name), body + "</table>\n");
  }

  std::string NamesPage() const {
    std::string rows;
    for (size_t s = 0; s < symbols.size(); ++s) {
      const SymbolEntry& e = symbols[s];
      std::string flags = e.assignedNeverRead   ? "assigned, never read"
                          : e.readNeverAssigned ? "read, never assigned"
                                                : "";
      rows += "<tr><td class=\"mono\">" + Link(UrlEncoded(symbolPage[s]), Text(e.name)) + "</td><td>" +
              Text(SymbolDescription(e, app.data)) + "</td><td class=\"num\">" + std::to_string(e.uses.size()) +
              "</td><td class=\"flag\">" + flags + "</td></tr>\n";
    }
    std::string body =
        "<h1>Names</h1>\n<p class=\"meta\">Every variable and field the programs name, "
        "alphabetical.</p>\n";
    body += symbols.empty()
                ? "<p>The programs name no variable or field.</p>\n"
                : "<table>\n<tr><th>Name</th><th>What</th><th>Uses</th><th></th></tr>\n" + rows + "</table>\n";
    return Page("Names", body);
  }

  // ---- call graph and index -------------------------------------------------

  std::string WholeDot() const {
    DotLinks links{[this](int d) { return DefinitionHref(d); },
                   [this](const std::string& text) { return page.ToUtf8(text); }};
    return CallGraphDot(app.model, nullptr, nullptr, &links);
  }

  /// The SVG of `dot`'s output, ready to stand in a page: from its <svg> on,
  /// without comments.
  static std::string InlineSvg(const std::string& svg) {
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

  std::string CallGraphPage(const std::string& dot, const GraphDrawer& draw) const {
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

  std::string DefinitionList(const std::vector<int>& list, const char* none) const {
    if (list.empty()) return std::string("<p>") + none + "</p>\n";
    std::string html = "<ul class=\"files\">\n";
    for (int d : list) {
      const Definition& def = app.model.definitions[static_cast<size_t>(d)];
      html += "<li data-name=\"" + HtmlEscaped(UpperAscii(FileNameText(def.name, page))) + "\">" + DefinitionLink(d);
      if (def.kind != DefinitionKind::Program) {
        html += " <span class=\"what\">in " + Name(app.model.files[static_cast<size_t>(def.file)].name) + "</span>";
      }
      html += "</li>\n";
    }
    return html + "</ul>\n";
  }

  std::string Summary(int f) const {
    const ApplicationFile& file = app.files[static_cast<size_t>(f)];
    return std::visit(
        [&](const auto& r) -> std::string {
          using T = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<T, DatabaseRecord>) {
            return Counted(r.records, "record", "records") + ", " + Counted(r.fields.size(), "field", "fields");
          } else if constexpr (std::is_same_v<T, IndexRecord>) {
            return "on <span class=\"mono\">" + Text(r.key) + "</span>";
          } else if constexpr (std::is_same_v<T, MdxRecord>) {
            return Counted(r.tags.size(), "tag", "tags");
          } else if constexpr (std::is_same_v<T, MemoryRecord>) {
            return Counted(r.variables.size(), "variable", "variables");
          } else if constexpr (std::is_same_v<T, ScreenRecord>) {
            return Counted(r.commands.size(), "command", "commands");
          } else {
            if (file.facts.kind == "undocumented") return Text(file.facts.group);
            return "";
          }
        },
        file.record);
  }

  std::string FrontPage() const {
    const Model& model = app.model;
    std::map<std::string, int> counts;
    for (const ApplicationFile& file : app.files) ++counts[file.facts.kind];
    std::string body = "<h1>The application at a glance</h1>\n";
    body += "<p class=\"meta\">" + Counted(app.files.size(), "file", "files") + ", " +
            Counted(model.definitions.size(), "routine or program", "routines and programs") + ", " +
            Counted(symbols.size(), "name", "names") + ".</p>\n";
    body +=
        "<div id=\"search\" hidden><label for=\"search-text\">Find a file, routine, name or text of the code: "
        "</label><input id=\"search-text\" type=\"search\" autocomplete=\"off\"> <label><input "
        "id=\"search-whole\" type=\"checkbox\"> whole words</label><ul id=\"found\"></ul>"
        "<div id=\"code-found\" aria-live=\"polite\"></div></div>\n";
    body += "<table>\n<tr><th>Kind</th><th>Files</th></tr>\n";
    for (const KindLabel& k : kKinds) {
      auto found = counts.find(k.kind);
      if (found == counts.end()) continue;
      body += "<tr><td><a href=\"#" + std::string(k.kind) + "\">" + k.title + "</a></td><td class=\"num\">" +
              std::to_string(found->second) + "</td></tr>\n";
    }
    body += "</table>\n";
    body += "<h2>Main programs</h2>\n" + DefinitionList(MainPrograms(model), "No program is a main program.");
    body += "<h2>Roots of the call graph</h2>\n" +
            DefinitionList(CallGraphRoots(model), model.definitions.empty() ? "None." : "Every routine is called.");
    std::string databases;
    for (size_t f = 0; f < app.files.size(); ++f) {
      const ApplicationFile& file = app.files[f];
      if (const auto* r = std::get_if<DatabaseRecord>(&file.record)) {
        databases += "<tr><td>" + PathLink(static_cast<int>(f)) + "</td><td class=\"num\">" +
                     std::to_string(r->records) + "</td><td class=\"num\">" + std::to_string(r->fields.size()) +
                     "</td></tr>\n";
      }
    }
    if (!databases.empty()) {
      body += "<h2>Databases</h2>\n<table>\n<tr><th>Database</th><th>Records</th><th>Fields</th></tr>\n" + databases +
              "</table>\n";
    }
    std::string problems;
    for (size_t f = 0; f < app.files.size(); ++f) {
      const ApplicationFile& file = app.files[f];
      if (!file.readable) problems += "<li>" + Name(file.facts.path) + ": the file cannot be read</li>\n";
      if (const std::vector<std::string>* list = RecordProblems(file.record)) {
        for (const std::string& p : *list)
          problems += "<li>" + PathLink(static_cast<int>(f)) + ": " + Text(p) + "</li>\n";
      }
    }
    for (const auto& dup : model.duplicates) {
      std::string places;
      for (int d : dup)
        places += (places.empty() ? "" : ", ") + DefinitionLink(d) + " (" +
                  Name(model.files[static_cast<size_t>(model.definitions[static_cast<size_t>(d)].file)].name) + ")";
      problems += "<li>defined more than once: " + places + "</li>\n";
    }
    body += "<h2>Problems found</h2>\n" +
            (problems.empty() ? std::string("<p>None.</p>\n") : "<ul>\n" + problems + "</ul>\n");
    body += "<h2>Every file by kind</h2>\n";
    for (const KindLabel& k : kKinds) {
      std::string items;
      for (size_t f = 0; f < app.files.size(); ++f) {
        const ApplicationFile& file = app.files[f];
        if (file.facts.kind != k.kind) continue;
        std::string summary = Summary(static_cast<int>(f));
        items += "<li data-name=\"" + HtmlEscaped(UpperAscii(FileNameText(file.facts.name, page))) + "\">" +
                 PathLink(static_cast<int>(f)) +
                 (summary.empty() ? "" : " <span class=\"what\">" + summary + "</span>") +
                 (file.inSet ? "" : " <span class=\"what\">(found beside the set)</span>") + "</li>\n";
      }
      if (items.empty()) continue;
      body += "<h3 id=\"" + std::string(k.kind) + "\">" + k.title + "</h3>\n<ul class=\"files\">\n" + items + "</ul>\n";
    }
    return Page("The application", body, true);
  }

  std::string SearchIndex() const {
    nlohmann::json entries = nlohmann::json::array();
    for (size_t f = 0; f < app.files.size(); ++f) {
      if (filePage[f].empty()) continue;
      entries.push_back(
          {FileNameText(app.files[f].facts.name, page), LabelOf(app.files[f].facts.kind).one, UrlEncoded(filePage[f])});
    }
    for (size_t d = 0; d < app.model.definitions.size(); ++d) {
      const Definition& def = app.model.definitions[d];
      if (def.kind == DefinitionKind::Program) continue;
      std::string href = DefinitionHref(static_cast<int>(d));
      if (href.empty()) continue;
      entries.push_back({page.ToUtf8(def.name),
                         std::string(def.kind == DefinitionKind::Procedure ? "procedure in "
                                     : def.kind == DefinitionKind::Method  ? "method in "
                                                                           : "function in ") +
                             FileNameText(app.model.files[static_cast<size_t>(def.file)].name, page),
                         href});
    }
    for (size_t s = 0; s < symbols.size(); ++s) {
      entries.push_back({page.ToUtf8(symbols[s].name), page.ToUtf8(SymbolDescription(symbols[s], app.data)),
                         UrlEncoded(symbolPage[s])});
    }
    return "// Files, routines and names of the application: [name, what, page].\nvar VEXO_INDEX = " +
           entries.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ";\n";
  }
};

HtmlSite::HtmlSite(const Application& app, const SiteSettings& settings) : impl_(new Impl(app, settings)) {
  impl_->Prepare();
}

HtmlSite::~HtmlSite() = default;

const std::vector<std::string>& HtmlSite::FileNames() const { return impl_->fileNames; }

void HtmlSite::Write(PageSink& sink, const ListingSource& listing, const GraphDrawer& draw) const {
  const Impl& s = *impl_;
  CodeSearch search(s.settings.listingPartLines);
  // The pages of the files and names first, and the front page last: a
  // site stopped half-way has no front page to mislead its reader.
  for (size_t f = 0; f < s.app.files.size(); ++f) {
    if (s.filePage[f].empty()) continue;
    const ApplicationFile& file = s.app.files[f];
    int at = static_cast<int>(f);
    if (file.facts.kind == "program") {
      s.ProgramPage(at, listing, sink, search);
      continue;
    }
    sink.Whole(s.filePage[f], std::visit(
                                  [&](const auto& r) -> std::string {
                                    using T = std::decay_t<decltype(r)>;
                                    if constexpr (std::is_same_v<T, DatabaseRecord>) return s.DatabasePage(at, r);
                                    if constexpr (std::is_same_v<T, IndexRecord>) return s.IndexPage(at, r);
                                    if constexpr (std::is_same_v<T, MdxRecord>) return s.MdxPage(at, r);
                                    if constexpr (std::is_same_v<T, MemoryRecord>) return s.MemoryPage(at, r);
                                    if constexpr (std::is_same_v<T, ReportFormRecord>) return s.ReportFormPage(at, r);
                                    if constexpr (std::is_same_v<T, LabelFormRecord>) return s.LabelFormPage(at, r);
                                    if constexpr (std::is_same_v<T, ViewRecord>) return s.ViewPage(at, r);
                                    if constexpr (std::is_same_v<T, ScreenRecord>) return s.ScreenPage(at, r);
                                    return s.Page(s.Name(file.facts.name), s.Heading(at, LabelOf(file.facts.kind).one));
                                  },
                                  file.record));
  }
  for (size_t k = 0; k < s.symbols.size(); ++k) sink.Whole(s.symbolPage[k], s.SymbolPage(k));
  sink.Whole("names.html", s.NamesPage());
  std::string dot = s.WholeDot();
  sink.Whole("callgraph.html", s.CallGraphPage(dot, draw));
  sink.Whole("callgraph.dot", dot);
  sink.Whole("vexo.css", kStyleSheet);
  sink.Whole("vexo.js", kSearchScript);
  sink.Whole("search-index.js", s.SearchIndex());
  sink.Whole("search-words.js", search.WordScript());
  sink.Whole(kFrontPage, s.FrontPage());
}

}  // namespace vexo
