// The application as a static site of linked HTML pages: an index, one page
// per file of the application, one per name, the call graph.  Every text of
// users' files is converted to UTF-8 from the application's code page and
// escaped; VEXO's own box characters are code page 437.  The pages are made
// one at a time and handed to a sink, so that the site of a large
// application is never held whole.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "programs/listing.h"
#include "views/application.h"

namespace vexo {

struct SiteSettings {
  std::string version;      // VEXO's
  char verticalLine = '|';  // the listing's indentation mark (code page 437)
  int tabLength = 2;        // the listing's indentation step
  int graphLimit = 300;     // the most routines drawn in one picture of the whole application
};

/// A program's lines as the listing shows them (ListProgramLines).
using ListingSource =
    std::function<void(const ApplicationFile& file, const std::function<void(const ListedLine&)>& each)>;
/// Draws a DOT graph as SVG; false with `why` when it cannot.
using GraphDrawer = std::function<bool(const std::string& dot, std::string& svg, std::string& why)>;
/// Receives each page: its file name in the site and its bytes.
using PageSink = std::function<void(const std::string& name, std::string&& bytes)>;

class HtmlSite {
 public:
  HtmlSite(const Application& app, const SiteSettings& settings);
  ~HtmlSite();
  HtmlSite(const HtmlSite&) = delete;
  HtmlSite& operator=(const HtmlSite&) = delete;

  /// Every file the site is made of: its own pages, then a page per file,
  /// then a page per name.
  const std::vector<std::string>& FileNames() const;
  /// Makes every page and hands it to `sink`.
  void Write(const PageSink& sink, const ListingSource& listing, const GraphDrawer& draw) const;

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

/// `text` with &, <, >, " and ' written as HTML references.
std::string HtmlEscaped(std::string_view text);

/// A page name as a URL path: bytes outside A-Z, a-z, 0-9, '.', '_', '-'
/// and '~' percent-encoded.
std::string UrlEncoded(std::string_view name);

}  // namespace vexo
