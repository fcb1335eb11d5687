// The application as a static site of linked HTML pages: an index, one page
// per file of the application, one per name, the call graph.  Every text of
// users' files is converted to UTF-8 from the application's code page and
// escaped; VEXO's own box characters are code page 437.  The pages are made
// one at a time and handed to a sink, so that the site of a large
// application is never held whole.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "programs/listing.h"

namespace vexo {

struct SiteSettings {
  std::string version;      // VEXO's
  char verticalLine = '|';  // the listing's indentation mark (code page 437)
  int tabLength = 2;        // the listing's indentation step
  int graphLimit = 300;     // the most routines drawn in one picture of the whole application
  bool builtins = false;    // the call graph names the built-in functions each routine calls
  /// The most lines of a listing one page shows: a longer listing goes on
  /// in parts, "main.prg@2.html" and so on.
  uint32_t listingPartLines = 5000;
  /// The class a word of a program's text is coloured with: "kc" a control
  /// word, "kw" a keyword, "kb" a built-in function (`call`: a '(' follows
  /// it), or null for none.  Unset, only strings, comments and numbers are
  /// coloured.
  std::function<const char*(std::string_view word, bool call)> wordClass;
  /// The control words of several words ("DO WHILE"), in capitals, their
  /// words one blank apart: coloured as control words whole.
  std::vector<std::string> controlPhrases;
  /// Whether // and /* */ are comments in the dialect.
  bool slashComments = false;
};

/// A program's text for its page: `each` gets every line of the file as it
/// stands (its code page's bytes, without the line end; `cut` when the line
/// was longer than kListedLineRoom and only its start is given), in order;
/// `reformatted` gets the reformat's whole text of the file where it differs
/// from the file, and stays empty where the reformat leaves it as it is (or
/// the file is too big to be held).
using ProgramSource =
    std::function<void(const ApplicationFile& file, const std::function<void(std::string_view line, bool cut)>& each,
                       std::string& reformatted)>;
/// Draws a DOT graph as SVG; false with `why` when it cannot.
using GraphDrawer = std::function<bool(const std::string& dot, std::string& svg, std::string& why)>;
/// Receives the pages one at a time: each is opened by its file name in
/// the site, its bytes are added piece by piece, and it is closed.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void Open(const std::string& name) = 0;
  virtual void Add(std::string_view bytes) = 0;
  virtual void Close() = 0;
  /// One page whole.
  void Whole(const std::string& name, std::string_view bytes) {
    Open(name);
    Add(bytes);
    Close();
  }
};

/// A sink that hands each page whole to a function.
class WholePageSink : public PageSink {
 public:
  using Each = std::function<void(const std::string& name, std::string&& bytes)>;
  explicit WholePageSink(Each each) : each_(std::move(each)) {}
  void Open(const std::string& name) override {
    name_ = name;
    bytes_.clear();
  }
  void Add(std::string_view bytes) override { bytes_.append(bytes); }
  void Close() override { each_(name_, std::move(bytes_)); }

 private:
  Each each_;
  std::string name_, bytes_;
};

class HtmlSite {
 public:
  HtmlSite(const Application& app, const SiteSettings& settings);
  ~HtmlSite();
  HtmlSite(const HtmlSite&) = delete;
  HtmlSite& operator=(const HtmlSite&) = delete;

  /// Every file the site is made of: its own pages, then a page per file,
  /// then a page per name.  A long listing adds parts of its program's page
  /// (ListingPartName), not named here.  A program has two pages: its own,
  /// and the text the reformat makes of it (ReformattedPageName).
  const std::vector<std::string>& FileNames() const;
  /// The page readers start from, made last.
  static constexpr const char* kFrontPage = "index.html";
  /// Makes every page and hands it to `sink`: the pages of the files and
  /// names first, the front page last.
  void Write(PageSink& sink, const ProgramSource& source, const GraphDrawer& draw) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// The page name a file of the application gets before collisions are
/// settled: its path relative to the filespec's directory in small letters,
/// '/' as '~' and every byte outside a-z, 0-9, '.', '_' and '-' as '_', then
/// ".html".  Two files whose names agree so get "-2", "-3"... before the
/// suffix, in the file set's order.
std::string PageNameOf(std::string_view path);

/// The page of part `part` (from 1) of the listing whose page is `page`.
std::string ListingPartName(const std::string& page, uint32_t part);

/// The page of a program's reformatted text beside its page `page`.
std::string ReformattedPageName(const std::string& page);

/// `text` with &, <, >, " and ' written as HTML references.
std::string HtmlEscaped(std::string_view text);

/// A page name as a URL path: bytes outside A-Z, a-z, 0-9, '.', '_', '-'
/// and '~' percent-encoded.
std::string UrlEncoded(std::string_view name);

}  // namespace vexo
