// The texts, links and page frame every page of the site uses, and the
// site's set-up: page names, links, and the model indexed for the pages.
#include "views/site/site.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/owned_dir.h"
#include "run/file_kinds.h"

namespace vexo {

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

// The kinds of files in the order of the site's lists, and last the files
// of none.
const std::array<HtmlSite::Impl::KindLabel, 12> HtmlSite::Impl::kKinds = [] {
  static_assert(std::size(kFileKinds) + 1 == 12);
  std::array<KindLabel, 12> kinds{};
  for (const FileKind& k : kFileKinds) kinds[static_cast<size_t>(k.sitePlace)] = {k.name, k.siteTitle, k.siteOne};
  kinds.back() = {kUndocumentedKind, "Other files", "file"};
  return kinds;
}();

const HtmlSite::Impl::KindLabel& HtmlSite::Impl::LabelOf(const std::string& kind) {
  for (const KindLabel& k : kKinds) {
    if (kind == k.kind) return k;
  }
  return kKinds[std::size(kKinds) - 1];
}

/// NAME of "DIR\NAME.EXT" in capitals: what a program's file name stands for.
std::string HtmlSite::Impl::BaseOfTarget(std::string_view written) {
  DosName name = ReadDosName(written);
  std::string_view target = name.parts.empty() ? std::string_view() : std::string_view(name.parts.back());
  size_t colon = target.rfind(':');
  if (colon != std::string_view::npos) target.remove_prefix(colon + 1);
  size_t dot = target.rfind('.');
  if (dot != std::string_view::npos && dot > 0) target = target.substr(0, dot);
  return UpperAscii(target);
}

/// The group of files a reference names, or "" when it names no file of a page.
const char* HtmlSite::Impl::GroupOfReference(ReferenceKind kind) { return TraitsOf(kind).siteGroup; }

/// The group a file of a kind is named in: one for every kind of index.
std::string HtmlSite::Impl::GroupOfKind(const std::string& kind) {
  const ReferenceKindTraits& index = TraitsOf(ReferenceKind::Index);
  for (ExtKey key : index.readKinds) {
    if (key == kNoKind) break;
    if (kind == FileKindOf(key).name) return index.siteGroup;
  }
  return kind;
}

/// "1 record", "2 records".
std::string HtmlSite::Impl::Counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string HtmlSite::Impl::Number(double value, int decimals) {
  char text[64];
  int n = std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 15), value);
  return n > 0 && static_cast<size_t>(n) < sizeof text ? std::string(text) : std::string("?");
}

/// Users' text: converted from the code page, control characters shown
/// as their pictures, escaped.
std::string HtmlSite::Impl::Text(std::string_view raw) const {
  std::string out;
  AppendText(out, raw);
  return out;
}

void HtmlSite::Impl::AppendText(std::string& out, std::string_view raw) const {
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
std::string HtmlSite::Impl::Name(const std::string& name) const { return Text(FileNameText(name, page)); }

/// VEXO's own characters (code page 437).
std::string HtmlSite::Impl::Own(std::string_view raw) const { return HtmlEscaped(Cp437ToUtf8(raw)); }

std::string HtmlSite::Impl::Link(const std::string& href, const std::string& html) const {
  return "<a href=\"" + href + "\">" + html + "</a>";
}

/// The part of a listing that shows line `line`: the one rule every link
/// to a line follows.
uint32_t HtmlSite::Impl::PartOfLine(uint32_t line) const {
  return line == 0 ? 1 : (line - 1) / std::max<uint32_t>(settings.listingPartLines, 1) + 1;
}

void HtmlSite::Impl::AppendPageHref(std::string& out, int appFile, uint32_t line) const {
  size_t f = static_cast<size_t>(appFile);
  uint32_t part = PartOfLine(line);
  out += part == 1 ? pageHref[f] : UrlEncoded(ListingPartName(filePage[f], part));
  if (line > 0) out.append("#L").append(std::to_string(line));
}

std::string HtmlSite::Impl::PageHref(int appFile, uint32_t line) const {
  std::string href;
  AppendPageHref(href, appFile, line);
  return href;
}

const std::string& HtmlSite::Impl::DefinitionHref(int d) const { return definitionHref[static_cast<size_t>(d)]; }

std::string HtmlSite::Impl::DefinitionName(int d) const {
  const Definition& def = app.model.definitions[static_cast<size_t>(d)];
  if (def.kind == DefinitionKind::Program) return Name(app.model.files[static_cast<size_t>(def.file)].name);
  return Text(def.name);
}

std::string HtmlSite::Impl::DefinitionLink(int d) const {
  const std::string& href = DefinitionHref(d);
  return href.empty() ? DefinitionName(d) : Link(href, DefinitionName(d));
}

/// The file's path (relative to the filespec's directory) linked to its
/// page: the lists of the index name files by their paths, so that two
/// files of one name in two folders are told apart.
std::string HtmlSite::Impl::PathLink(int f) const {
  const ApplicationFile& file = app.files[static_cast<size_t>(f)];
  if (filePage[static_cast<size_t>(f)].empty()) return Name(file.facts.path);
  return Link(PageHref(f), Name(file.facts.path));
}

std::string HtmlSite::Impl::FileLink(int f) const {
  const ApplicationFile& file = app.files[static_cast<size_t>(f)];
  if (filePage[static_cast<size_t>(f)].empty()) return Name(file.facts.name);
  return Link(PageHref(f), Name(file.facts.name));
}

/// "NAME.PRG:12" linked to the line.
std::string HtmlSite::Impl::PlaceLink(int modelFile, uint32_t line) const {
  int f = modelFileToApp[static_cast<size_t>(modelFile)];
  std::string text = Name(app.model.files[static_cast<size_t>(modelFile)].name) + ":" + std::to_string(line);
  return f < 0 ? text : Link(PageHref(f, line), text);
}

std::string HtmlSite::Impl::LineNumberLink(int modelFile, uint32_t line) const {
  int f = modelFileToApp[static_cast<size_t>(modelFile)];
  return f < 0 ? std::to_string(line) : Link(PageHref(f, line), std::to_string(line));
}

/// A page's start, up to its body.
std::string HtmlSite::Impl::PageHead(const std::string& title) const {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         title + " \xC2\xB7 VEXO</title>\n<link rel=\"stylesheet\" href=\"vexo.css\">\n</head>\n<body>\n" +
         "<header class=\"top\"><span class=\"app\">VEXO</span><nav><a href=\"index.html\">Application</a>"
         "<a href=\"callgraph.html\">Call graph</a><a href=\"names.html\">Names</a><a href=\"tables.html\">Tables</a>"
         "<a href=\"deadcode.html\">Dead code</a><a href=\"missing.html\">Missing</a></nav></header>\n<main>\n";
}

/// A page's end, after its body.
std::string HtmlSite::Impl::PageTail(bool search) const {
  std::string html = "</main>\n<footer>Written by VEXO " + HtmlEscaped(settings.version) + "</footer>\n";
  if (search)
    html +=
        "<script src=\"search-index.js\"></script>\n<script src=\"search-words.js\"></script>\n"
        "<script src=\"vexo.js\"></script>\n";
  return html + "</body>\n</html>\n";
}

std::string HtmlSite::Impl::Page(const std::string& title, const std::string& body, bool search) const {
  return PageHead(title) + body + PageTail(search);
}

std::string HtmlSite::Impl::Problems(int f) const {
  const ApplicationFile& file = app.files[static_cast<size_t>(f)];
  std::string html;
  if (!file.readable) html += "<p class=\"note\">The file cannot be read.</p>\n";
  if (const std::vector<std::string>* problems = RecordProblems(file.record)) {
    for (const std::string& p : *problems) html += "<p class=\"note\">" + Text(p) + "</p>\n";
  }
  return html;
}

std::string HtmlSite::Impl::Heading(int f, const std::string& what) const {
  const ApplicationFile& file = app.files[static_cast<size_t>(f)];
  std::string html = "<h1>" + Name(file.facts.name) + "</h1>\n<p class=\"meta\">" + what + " \xC2\xB7 " +
                     Name(file.facts.path) + " \xC2\xB7 " + std::to_string(file.facts.size) + " bytes";
  if (!file.facts.modified.empty()) html += " \xC2\xB7 modified " + HtmlEscaped(file.facts.modified);
  if (!file.inSet) html += " \xC2\xB7 found beside the files of the set";
  return html + "</p>\n" + Problems(f);
}

/// The links to each file's page and each definition's line, made once
/// for every page that shows them.
void HtmlSite::Impl::PrepareLinks() {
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

void HtmlSite::Impl::Prepare() {
  const Model& model = app.model;
  std::set<std::string> taken = {"index.html",    "callgraph.html", "names.html",      "callgraph.dot",
                                 "vexo.css",      "vexo.js",        "search-index.js", "search-words.js",
                                 "deadcode.html", "missing.html",   "tables.html"};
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
  reformattedPage.resize(app.files.size());
  for (size_t f = 0; f < app.files.size(); ++f) {
    const ApplicationFile& file = app.files[f];
    if (file.modelFile >= 0) modelFileToApp[static_cast<size_t>(file.modelFile)] = static_cast<int>(f);
    if (file.facts.kind == "undocumented" || !file.readable) continue;
    if (file.facts.kind == "program" && file.modelFile < 0) continue;
    filePage[f] = settle(PageNameOf(file.facts.path));
    fileNames.push_back(filePage[f]);
    if (file.facts.kind == "program") {
      fileNames.push_back(CodeSearch::ShardName(filePage[f]));
      reformattedPage[f] = settle(ReformattedPageName(filePage[f]));
      fileNames.push_back(reformattedPage[f]);
    }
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
void HtmlSite::Impl::IndexModel() {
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
  opensIn.resize(model.files.size());
  for (size_t o = 0; o < model.opens.size(); ++o) {
    const TableOpen& open = model.opens[o];
    if (open.file < 0) continue;
    usesOf(open.file, open.line, UpperAscii(open.table))[open.file].push_back(open.line);
    opensIn[static_cast<size_t>(open.file)].push_back(static_cast<int>(o));
  }
  for (std::vector<int>& list : opensIn) {
    std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
      return model.opens[static_cast<size_t>(a)].line < model.opens[static_cast<size_t>(b)].line;
    });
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

int HtmlSite::Impl::FileOfReference(const Reference& r) const {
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

}  // namespace vexo
