/*
 * Builds the names and escaped text that HTML pages need, and writes a whole site of them through
 * a PageSink. Constructing an HtmlSite prepares its Impl, which holds the page names and symbols
 * that Write later reads. Write walks the application's files, sends programs to ProgramPage and
 * picks a page builder for other files by the type of their record. The symbol pages, the summary
 * pages, the call graph and the scripts follow. One CodeSearch lives through a whole Write, so the
 * word script can come only after the program pages.
 */
#include "views/html.h"

#include "platform/owned_dir.h"
#include "views/site/site.h"
#include "views/site/site_files.h"

namespace vexo {

std::string HtmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  AppendEscaped(out, text);
  return out;
}

// Cuts the last five characters, the length of ".html", without looking at them: "main.prg.html"
// gives "main.prg-reformatted.html". A name of five characters or fewer is kept whole.
std::string ReformattedPageName(const std::string& page) {
  std::string stem = page.size() > 5 ? page.substr(0, page.size() - 5) : page;
  return stem + "-reformatted.html";
}

std::string ListingPartName(const std::string& page, uint32_t part) { return OwnedDirectory::PartName(page, part); }

// Works byte by byte, so a UTF-8 letter becomes several escapes. A slash is escaped too ("a/b c"
// gives "a%2Fb%20c"), so the result is one path segment.
std::string UrlEncoded(std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : name) {
    // Unsigned, so that bytes from 128 up give a table index of 8 to 15 below, not a negative one.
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

// "SRC/Main 1.PRG" gives "src~main_1.prg.html". Different paths can share a result: "A B" and
// "a_b" both give "a_b.html".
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
  // Done after the cut, so the stem can reach 201 characters before ".html". An empty path gives
  // "_.html".
  if (name.empty() || name[0] == '.') name = "_" + name;
  return name + ".html";
}

HtmlSite::HtmlSite(const Application& app, const SiteSettings& settings) : impl_(new Impl(app, settings)) {
  impl_->Prepare();
}

HtmlSite::~HtmlSite() = default;

const std::vector<std::string>& HtmlSite::FileNames() const { return impl_->fileNames; }

void HtmlSite::Write(PageSink& sink, const ProgramSource& source, const GraphDrawer& draw) const {
  const Impl& s = *impl_;
  CodeSearch search(s.settings.listingPartLines);
  // The pages of the files and names first, and the front page last: a
  // site stopped half-way has no front page to mislead its reader.
  for (size_t f = 0; f < s.app.files.size(); ++f) {
    // An empty page name marks a file that gets no page.
    if (s.filePage[f].empty()) continue;
    const ApplicationFile& file = s.app.files[f];
    int at = static_cast<int>(f);
    if (file.facts.kind == "program") {
      s.ProgramPage(at, source, sink, search);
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
                                    // Reached by record types not listed above: a page with only a
                                    // heading.
                                    return s.Page(s.Name(file.facts.name),
                                                  s.Heading(at, Impl::LabelOf(file.facts.kind).one));
                                  },
                                  file.record));
  }
  for (size_t k = 0; k < s.symbols.size(); ++k) sink.Whole(s.symbolPage[k], s.SymbolPage(k));
  sink.Whole("names.html", s.NamesPage());
  sink.Whole("tables.html", s.TablesPage());
  sink.Whole("deadcode.html", s.DeadCodePage());
  sink.Whole("missing.html", s.MissingPage());
  std::string dot = s.WholeDot();
  sink.Whole("callgraph.html", s.CallGraphPage(draw));
  sink.Whole("callgraph.dot", dot);
  sink.Whole("vexo.css", kSiteStyleSheet);
  sink.Whole("vexo.js", kSiteScript);
  sink.Whole("search-index.js", s.SearchIndex());
  sink.Whole("search-words.js", search.WordScript());
  sink.Whole(kFrontPage, s.FrontPage());
}

}  // namespace vexo
