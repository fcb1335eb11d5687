// The HTML site's check (tools/site_check.py) on small sites the tests write
// by hand: a clean one passes both passes and is photographed; each fault of
// the static pass and of the browser pass is found on its page; Chromium is
// stopped and its profile removed when a page hangs or the run is too long.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace vexo {
namespace {

/// A page that passes every page rule: `head` (one line, when given) stands
/// on line 7, the body on line 9 (10 with a head line).
std::string Page(const std::string& title, const std::string& body, const std::string& head = "") {
  // The layout is counted on by the tests: both the line numbers and the byte offset in their
  // expected messages come from it. For the title LATIN, 139 bytes stand before the body, so the
  // bad byte after "caf" has offset 142. A line or attribute added here moves those numbers. The
  // stylesheet link also means that a site using these pages needs a vexo.css, or each page gets a
  // problem of its own.
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
         "</title>\n<link rel=\"stylesheet\" href=\"vexo.css\">\n" + (head.empty() ? "" : head + "\n") +
         "</head>\n<body>\n" + body + "\n</body>\n</html>\n";
}

// The name is a path relative to the site's root and is written as it stands on disk, so a space
// is a space here and %20 only in the links to it. The bytes need not be valid text: one case puts
// a lone \xe9 in a page.
struct SiteFile {
  std::string name;
  std::string bytes;
};

/// Three pages that link each other by file, by id, by <a name> and through
/// a name that needs percent-encoding; a stylesheet with a picture, a script,
/// inline SVG, a data: picture and a query: nothing a check may refuse.
std::vector<SiteFile> CleanSite() {
  // The links bind the files together, so a test that replaces one must keep what the others point
  // at: index.html needs the id "top", MAIN.html needs "calls" and the old-style name "old", and
  // MY FORM.html needs "fields". Otherwise the check reports a broken anchor in a page the test
  // did not mean to touch.
  return {
      {"index.html",
       Page(
           "The application",
           "<h1 id=\"top\">The application</h1>\n"
           "<p class=\"mark\">Programs: <a href=\"MAIN.html\">MAIN.PRG</a>, called from <a "
           "href=\"MAIN.html#calls\">its callers</a>; the screen <a href=\"MY%20FORM.html#fields\">MY FORM</a>.</p>\n"
           "<p>Every program, database, index and form of the application has a page of its own.</p>\n"
           "<svg width=\"60\" height=\"30\"><defs><rect id=\"box\" width=\"20\" height=\"20\"/></defs>"
           "<use href=\"#box\" x=\"5\" y=\"5\"/><use xlink:href=\"#box\" x=\"35\" y=\"5\"/></svg>\n"
           "<img alt=\"\" src=\"data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==\">\n"
           "<p><a href=\"#top\">Top</a></p>\n<script src=\"vexo.js\"></script>")},
      {"MAIN.html", Page("MAIN.PRG",
                         "<h1>MAIN.PRG</h1>\n<h2 id=\"calls\">Called from</h2>\n<p><a name=\"old\"></a>"
                         "<a href=\"index.html?from=main#top\">The application</a></p>")},
      {"MY FORM.html", Page("MY FORM", "<h1 id=\"fields\">Fields</h1>\n<p><a href=\"MAIN.html#old\">MAIN.PRG</a></p>")},
      {"vexo.css",
       "body { font-family: sans-serif; margin: 2em; }\nh1 { color: #225; }\n"
       ".mark { background: url(\"mark.svg\") no-repeat right; }\n"},
      {"mark.svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><circle id=\"dot\" r=\"4\" "
       "cx=\"4\" cy=\"4\"/></svg>\n"},
      {"vexo.js", "document.documentElement.dataset.ready = \"yes\";\n"},
  };
}

/// The clean site in `dir`/site, with `changes` written over it or beside
/// its files; a file secret.html stands beside the site, outside it.
std::string WriteSite(const TempDir& dir, const std::vector<SiteFile>& changes = {}) {
  // The order matters: the clean files go first, so that a change with the same name replaces its
  // clean version and one with a new name adds a file.
  for (const SiteFile& f : CleanSite()) dir.Write("site/" + f.name, f.bytes);
  for (const SiteFile& f : changes) dir.Write("site/" + f.name, f.bytes);
  // This file really exists one level above the site, so a link to ../secret.html has a target on
  // disk. The check has to refuse it for leaving the site, not for a missing file.
  dir.Write("secret.html", Page("Outside", "<p>not the site's</p>"));
  return dir / "site";
}

// A newline at the end adds no empty last element: "a\nb\n" gives two lines and empty text gives
// none. The tests rely on this when they take the size as the number of lines printed.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// The lines the check printed about `page`.
std::vector<std::string> LinesOf(const std::string& output, const std::string& page) {
  std::vector<std::string> found;
  for (const std::string& line : SplitLines(output)) {
    // The match must start at the first character, so a page named only as the target of another
    // page's link is not counted. The colon lets both forms through, "index.html:9: ..." from the
    // static pass and "index.html: ..." for a whole page.
    if (line.rfind(page + ":", 0) == 0) found.push_back(line);
  }
  return found;
}

/// The width and height a PNG's header gives, after checking its signature.
std::pair<unsigned, unsigned> PngSize(const std::string& png) {
  // The signature takes 8 bytes and the first chunk's length 4, so the chunk type stands at 12,
  // the width at 16 and the height at 20, 24 bytes in all. Anything else gives {0, 0}, which
  // equals no size a test expects, so a missing or broken picture fails the comparison instead of
  // reading past the end.
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0) return {0, 0};
  // PNG numbers are big-endian. A width of 1400 is 00 00 05 78: 5 * 256 + 120. The cast matters
  // for bytes above 127: a height of 900 ends in 0x84, which a signed char would widen to
  // 0xFFFFFF84 and so spoil the higher bytes.
  auto number = [&](size_t at) {
    unsigned n = 0;
    for (size_t i = at; i < at + 4; ++i) n = n << 8 | static_cast<unsigned char>(png[i]);
    return n;
  };
  return {number(16), number(20)};
}

// The whole chain on a site without faults: one summary line with status 0, and pictures of the
// expected names and sizes. The other tests lean on this site being accepted, since they lay their
// faults over it.
TEST(SiteCheck, CleanSitePassesBothPassesAndIsPhotographed) {
  NEED(HavePython(), "python3");
  NEED(HaveSiteBrowser(), "chromium");
  TempDir dir;
  std::string site = WriteSite(dir);
  Outcome o = CheckSite(site, dir / "shots", "MAIN.html");
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  std::vector<std::string> lines = SplitLines(o.out);
  // Exactly one line means that no problem was printed before the summary. This has to be an
  // ASSERT, because the next checks index lines[0].
  ASSERT_EQ(lines.size(), 1u) << o.out;
  EXPECT_EQ(lines[0].rfind("site_check: 3 pages, static and browser (", 0), 0u) << lines[0];
  const std::string tail = ") pass, 0 problems";
  // Only the start and the end of the summary are compared; what the parentheses hold is left
  // open. The std::min keeps the start position at 0 when the line is shorter than the tail, where
  // substr would otherwise get a huge wrapped position and throw.
  EXPECT_EQ(lines[0].substr(lines[0].size() - std::min(lines[0].size(), tail.size())), tail) << lines[0];
  // A page of each kind (here each page is a kind of its own, MAIN.html
  // the program's too), 1400 and 800 pixels wide, as high as the screen.
  for (const char* kind : {"index", "program", "MAIN", "MY FORM"}) {
    for (unsigned width : {1400u, 800u}) {
      const std::string png = dir.Read("shots/" + std::string(kind) + "-" + std::to_string(width) + ".png");
      // Both members must be unsigned to match the pair PngSize returns, hence the u suffixes.
      EXPECT_EQ(PngSize(png), std::make_pair(width, 900u)) << kind << " " << width;
      // A blank page compresses to a few KB; text makes it larger.
      EXPECT_GT(png.size(), 6000u) << kind << " " << width;
    }
  }
  // Different pages and different widths must give different pictures, which a browser that
  // photographs the same thing each time would fail. The last comparison goes the other way:
  // MAIN.html was named as the program page, so its two pictures must be the same byte for byte.
  EXPECT_TRUE(dir.Read("shots/index-1400.png") != dir.Read("shots/program-1400.png"));
  EXPECT_TRUE(dir.Read("shots/index-1400.png") != dir.Read("shots/index-800.png"));
  EXPECT_TRUE(dir.Read("shots/MAIN-800.png") == dir.Read("shots/program-800.png"));
}

TEST(SiteCheck, APageLongerThanTheScreenIsPhotographedToItsEnd) {
  NEED(HavePython(), "python3");
  NEED(HaveSiteBrowser(), "chromium");
  TempDir dir;
  // 60 rows of 50 pixels: 3,000 pixels and more, cut at 2,400.
  std::string rows;
  // A fixed height without margins makes the rows add up to the same 3,000 pixels at both widths
  // and with any font, so both pictures reach the cut.
  for (int i = 0; i < 60; ++i) rows += "<p style=\"height: 50px; margin: 0\">row " + std::to_string(i) + "</p>\n";
  std::string site = WriteSite(dir, {{"LONG.html", Page("LONG", "<h1>Long</h1>\n" + rows)}});
  Outcome o = CheckSite(site, dir / "shots", "MAIN.html");
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_EQ(PngSize(dir.Read("shots/LONG-1400.png")), std::make_pair(1400u, 2400u));
  EXPECT_EQ(PngSize(dir.Read("shots/LONG-800.png")), std::make_pair(800u, 2400u));
}

TEST(SiteCheck, PagesAreNamedByKind) {
  NEED(HavePython(), "python3");
  NEED(HaveSiteBrowser(), "chromium");
  TempDir dir;
  // The first page of each kind by name is photographed: a.prg.html of
  // the programs, the first name page, the database page.
  const std::string plain = "<h1>P</h1>";
  // Seven pages are added to the three clean ones, and the ten give seven pictures per width:
  // three .prg pages share "program", two name- pages share "name", the .dbf page gives "database"
  // and the .NTX page "index-file", while index, MAIN and MY FORM keep their own names. byname.NTX
  // shows that "name" inside a file name does not make a name page.
  std::string site = WriteSite(dir, {{"b.prg.html", Page("B", plain)},
                                     {"a.prg.html", Page("A", "<h1>A</h1><p>the first program</p>")},
                                     {"a.prg@2.html", Page("A2", plain)},
                                     {"name-x.html", Page("X", plain)},
                                     {"name-a.html", Page("NA", plain)},
                                     {"sub~cust.dbf.html", Page("C", plain)},
                                     {"byname.NTX.html", Page("N", plain)}});
  // The program page is left empty here, so the picture called "program" has to come from the .prg
  // pages.
  Outcome o = CheckSite(site, dir / "shots", "", "", "");
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  std::vector<std::string> made;
  for (const auto& e : std::filesystem::directory_iterator(dir / "shots")) {
    const std::string name = e.path().filename();
    // Taking one width counts each kind once. The size test comes first because size() - 8 would
    // wrap around for a shorter name and make compare throw.
    if (name.size() > 8 && name.compare(name.size() - 8, 8, "-800.png") == 0) made.push_back(name);
  }
  // A directory is listed in no fixed order. Sorting by bytes puts capitals before small letters,
  // and "index-800.png" before "index-file-800.png" because '8' is less than 'f'.
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"MAIN-800.png", "MY FORM-800.png", "database-800.png", "index-800.png",
                                            "index-file-800.png", "name-800.png", "program-800.png"}));
}

TEST(SiteCheck, AccessibilityFaultsAreFoundOnTheirPages) {
  NEED(HavePython(), "python3");
  NEED(HaveSiteBrowser(), "chromium");
  struct Fault {
    const char* page;
    std::string html;                   // the whole page, or its body
    std::vector<std::string> expected;  // its accessibility lines
  };
  const std::string gif = "data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==";
  // Most pages mix faults with near misses that must stay silent. In SKIP.html the step from H2
  // down to H4 is reported but the step back up to H2 is not. In FIELD.html a label around the
  // field, a label for its id, an aria-label and a hidden field all pass, which leaves input#q. In
  // LINKS.html a picture's alt text or generated content is enough to name a link. The expected
  // lines stand in the order the check prints them.
  const std::vector<Fault> faults = {
      {"NOLANG.html",
       "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>N</title></head>\n<body><h1>N</h1></body>\n"
       "</html>\n",
       {"no lang on <html>"}},
      {"SKIP.html", "<h1>A</h1><h2>B</h2><h4>D</h4><h2>E</h2>", {"H4 after H2: D"}},
      {"NOH1.html", "<h2>B</h2>", {"the first heading is H2, not H1: B", "0 H1 headings"}},
      {"TWOH1.html", "<h1>A</h1><h1>B</h1><h2></h2>", {"an empty H2", "2 H1 headings"}},
      {"FIELD.html",
       "<h1>F</h1><label>Name <input id=\"name\"></label><label for=\"town\">Town</label><input id=\"town\">"
       "<input id=\"q\"><input type=\"hidden\" id=\"h\"><select aria-label=\"Pick\"></select>",
       {"a field without a label: input#q"}},
      {"LINKS.html",
       "<h1>L</h1><a href=\"#x\" id=\"x\"></a><a href=\"#x\" aria-label=\"there\"></a><button></button>"
       "<a href=\"#x\"><img src=\"" +
           gif +
           "\" alt=\"a picture\"></a><style>a.n::before { content: \"12\"; }</style><a class=\"n\" "
           "href=\"#x\"></a><a>no link</a>",
       {"a link with no text", "a button with no text"}},
      {"IMAGES.html",
       "<h1>I</h1><img src=\"" + gif + "\"><img src=\"" + gif +
           "\" alt=\"\"><svg role=\"img\" width=\"4\" height=\"4\"></svg><svg role=\"img\" aria-label=\"Dot\" "
           "width=\"4\" height=\"4\"></svg>",
       {"an image without alt", "a picture with no name"}},
      // #aaaaaa on white is 2.32:1; #949494 is 3.03:1, enough for large
      // text only; white text on a dark grey box (5.74:1); text hidden or in a
      // picture is not looked at.
      {"GREY.html",
       "<h1>G</h1><p style=\"color: #aaaaaa\">grey words</p><p style=\"color: #949494; font-size: 24px\">large "
       "grey</p><p style=\"color: #949494\">small grey</p><div style=\"background: #666666\"><p style=\"color: "
       "#ffffff\">white on grey</p></div><p hidden style=\"color: #eeeeee\">hidden</p>"
       "<svg width=\"40\" height=\"20\"><text x=\"0\" y=\"15\" fill=\"#eeeeee\">pale</text></svg>",
       {"contrast 2.32:1 (#aaaaaa on #ffffff, 4.5:1 wanted): grey words",
        "contrast 3.03:1 (#949494 on #ffffff, 4.5:1 wanted): small grey"}},
  };
  std::vector<SiteFile> changes;
  for (const Fault& f : faults) {
    // An entry that starts with its own doctype is written as it is, which NOLANG.html needs
    // because Page would add the lang attribute. The rest are bodies and get the usual frame, so
    // that the frame itself adds no fault.
    changes.push_back({f.page, f.html.rfind("<!DOCTYPE", 0) == 0 ? f.html : Page(f.page, f.html)});
  }
  TempDir dir;
  // All the faulty pages are checked in one run, so the test also shows that each problem is put
  // down to its own page. Status 1 means that the check ran and found problems.
  Outcome o = CheckSite(WriteSite(dir, changes), "", "", "--accessibility");
  EXPECT_EQ(o.status, 1) << o.out << o.err;
  for (const Fault& f : faults) {
    std::vector<std::string> expected;
    for (const std::string& e : f.expected) expected.push_back(std::string(f.page) + ": accessibility: " + e);
    // The whole list is compared, not searched: an extra accessibility line on a page fails the
    // test just as a missing one does.
    EXPECT_EQ(LinesOf(o.out, f.page), expected) << f.page << "\n" << o.out;
  }
  // The clean site's pages pass.
  for (const char* clean : {"index.html", "MAIN.html", "MY FORM.html"}) {
    EXPECT_EQ(LinesOf(o.out, clean), std::vector<std::string>()) << clean << "\n" << o.out;
  }
  // Without the option, none of it.
  Outcome plain = CheckSite(WriteSite(dir, changes));
  // The same faulty site is written again over the first. Other problems may be reported here, so
  // the status is not looked at, only that no accessibility line appears.
  EXPECT_EQ(plain.out.find("accessibility"), std::string::npos) << plain.out;
}

/// axe-core's axe.min.js, fetched from npm once into the build directory;
/// "" when it cannot be had.
std::string AxeScript() {
  // The temporary directory serves only as the place the script runs in; the result goes to the
  // axe directory beside the built binary, where it outlives the test.
  TempDir work;
  const std::string build = std::filesystem::path(VEXO_BINARY).parent_path().string();
  Outcome o = RunCommand(work.path(), std::string(VEXO_SOURCE_DIR) + "/tools/fetch_axe.sh '" + build + "/axe'");
  // The script prints the path it stored the file under. The line end has to be taken off, or
  // exists() would look for a name that ends in a newline.
  std::string path = o.out;
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  // Both a failed script and a path that leads nowhere give "", which the caller treats as
  // axe-core not being available.
  return o.status == 0 && std::filesystem::exists(path) ? path : "";
}

TEST(SiteCheck, AxeFindsWhatItsRulesSay) {
  NEED(HavePython(), "python3");
  NEED(HaveSiteBrowser(), "chromium");
  const std::string axe = AxeScript();
  NEED(!axe.empty(), "axe-core from npm (tools/fetch_axe.sh)");
  TempDir dir;
  // axe runs on the first page of each kind: here every page.
  std::string site = WriteSite(
      dir,
      {{"EMPTY.html", Page("E", "<main><h1>E</h1><p><a href=\"#e\" id=\"e\"></a></p></main>")},
       {"TABLE.html",
        Page("T", "<main><h1>T</h1><table><tr><th>A</th><th></th></tr><tr><td>1</td><td>2</td></tr></table></main>")}});
  Outcome o = CheckSite(site, "", "", "--accessibility --axe '" + axe + "'");
  EXPECT_EQ(o.status, 1) << o.out << o.err;
  // The expected text runs to the end of the line, so it fixes the rule, the number of elements
  // and the selector. The table's line is matched only up to its selector.
  EXPECT_NE(o.out.find("EMPTY.html: axe link-name: Links must have discernible text (1 element: #e)\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("TABLE.html: axe empty-table-header: Table header text should not be empty (1 element: "),
            std::string::npos)
      << o.out;
  // Running axe inside the pages must leave no trace of its own among the problems, neither
  // console output nor a failed load.
  EXPECT_EQ(o.out.find("console"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("failed to load"), std::string::npos) << o.out;
}

/// The site's first page with `body` on line 9 (10 with a `head` line),
/// keeping the id the other pages link to.
std::string Index(const std::string& body, const std::string& head = "") {
  return Page("I", "<h1 id=\"top\">I</h1>" + body, head);
}

// One fault laid over the clean site, with the complete output it must give. The page count is 3
// when a change replaces a clean page or adds something that is not a page, and 4 when it adds a
// page. Each expected line ends in a newline, because the summary is appended straight after it.
struct StaticCase {
  const char* fault;
  std::vector<SiteFile> changes;
  int pages;
  std::string expected;              // the problem lines
  const char* linkTarget = nullptr;  // site/OUT.html becomes a symbolic link to this
};

TEST(SiteCheck, StaticPassFindsEachFaultOnItsLine) {
  NEED(HavePython(), "python3");
  // The 34 bytes up to <style> and the 1,000 blanks already pass 1,024, so the meta element starts
  // at byte 1042 and ends at 1064. The page is otherwise complete, which leaves the late charset
  // as its one fault.
  const std::string late = "<!DOCTYPE html><html><head><style>" + std::string(1000, ' ') +
                           "</style><meta charset=\"utf-8\"><title>Late</title></head><body></body></html>";
  const std::vector<StaticCase> cases = {
      {"a link to a missing page",
       {{"index.html", Index("<a href=\"NOPE.html\">gone</a>")}},
       3,
       "index.html:9: href \"NOPE.html\": no such file\n"},
      {"an anchor missing in the target",
       {{"index.html", Index("<a href=\"MAIN.html#nowhere\">x</a>")}},
       3,
       "index.html:9: href \"MAIN.html#nowhere\": no id \"nowhere\" in MAIN.html\n"},
      {"an anchor missing in the page itself",
       {{"index.html", Index("<a href=\"#gone\">x</a>")}},
       3,
       "index.html:9: href \"#gone\": no id \"gone\" in index.html\n"},
      {"a duplicate id",
       {{"MAIN.html", Page("M", "<h2 id=\"calls\">A</h2><a name=\"old\"></a>\n<p id=\"calls\">B</p>")}},
       3,
       "MAIN.html:10: duplicate id \"calls\" (first on line 9)\n"},
      {"an external stylesheet",
       {{"index.html", Index("", "<link rel=\"stylesheet\" href=\"https://fonts.example.com/css?family=Sans\">")}},
       3,
       "index.html:7: href \"https://fonts.example.com/css?family=Sans\": leaves the site (https:)\n"},
      {"a script from another host",
       {{"index.html", Index("<script src=\"//cdn.example.com/lib.js\"></script>")}},
       3,
       "index.html:9: src \"//cdn.example.com/lib.js\": leaves the site (another host)\n"},
      {"a .. escape",
       {{"index.html", Index("<a href=\"../secret.html\">x</a>")}},
       3,
       "index.html:9: href \"../secret.html\": leaves the site (..)\n"},
      {"a percent-encoded .. escape",
       {{"index.html", Index("<a href=\"sub/%2E%2E/%2e%2e/secret.html\">x</a>")}},
       3,
       "index.html:9: href \"sub/%2E%2E/%2e%2e/secret.html\": leaves the site (..)\n"},
      {"a data: URL as a link",
       {{"index.html", Index("<a href=\"data:text/html,hello\">x</a>")}},
       3,
       "index.html:9: href \"data:text/html,hello\": leaves the site (data:)\n"},
      {"a symbolic link out of the site",
       {{"index.html", Index("<a href=\"OUT.html\">x</a>")}},
       3,
       "OUT.html: a symbolic link out of the site\n"
       "index.html:9: href \"OUT.html\": leaves the site (a symbolic link)\n",
       "../secret.html"},
      {"a font missing for the stylesheet",
       {{"vexo.css", "body { color: black; }\n@font-face { font-family: Body; src: url('fonts/body.woff2'); }\n"}},
       3,
       "vexo.css:2: url \"fonts/body.woff2\": no such file\n"},
      {"a page that is not UTF-8",
       {{"LATIN.html", Page("LATIN", "caf\xe9")}},
       4,
       "LATIN.html: not valid UTF-8 (byte 142)\n"},
      {"no doctype",
       {{"BARE.html", "<html><head><meta charset=\"utf-8\"><title>Bare</title></head><body></body></html>"}},
       4,
       "BARE.html: no <!DOCTYPE html> at the start\n"},
      {"no charset",
       {{"BARE.html", "<!DOCTYPE html><html><head><title>Bare</title></head><body></body></html>"}},
       4,
       "BARE.html: no <meta charset=\"utf-8\">\n"},
      {"a charset the browser reads too late",
       {{"LATE.html", late}},
       4,
       "LATE.html:1: <meta charset> ends past the first 1024 bytes\n"},
      {"a site its run left half-way",
       {{"vexo-manifest.txt",
         "# Files written by vexo --html; a later run replaces and removes only these.\n"
         "# Unfinished: the run writing these files has put 1 of 3 in place; the next run finishes or rewrites "
         "them.\nMAIN.html\nindex.html\n"}},
       3,
       "vexo-manifest.txt: unfinished: the run writing these files has put 1 of 3 in place; the next run "
       "finishes or rewrites them.\n"},
      {"no title",
       {{"BARE.html", "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body></body></html>"}},
       4,
       "BARE.html: no <title>\n"},
  };
  for (const StaticCase& c : cases) {
    // A new directory for each case, because the files or the link of an earlier case would
    // otherwise stay and add their problems.
    TempDir dir;
    std::string site = WriteSite(dir, c.changes);
    if (c.linkTarget) std::filesystem::create_symlink(c.linkTarget, site + "/OUT.html");
    Outcome o = CheckSite(site, "", "", "--no-browser");
    // The number of problems follows from the expected text: the symbolic link gives two lines,
    // one for the link itself and one for the page that uses it, and the summary must then say 2.
    int problems = static_cast<int>(SplitLines(c.expected).size());
    EXPECT_EQ(o.status, 1) << c.fault << "\n" << o.err;
    // The output is compared as a whole, so a case also fails on a second problem it did not ask
    // for.
    EXPECT_EQ(o.out, c.expected + "site_check: " + std::to_string(c.pages) + " pages, static pass, " +
                         std::to_string(problems) + " problems\n")
        << c.fault;
  }
}

TEST(SiteCheck, BrowserPassFindsWhatOnlyTheBrowserSeesOnItsPage) {
  NEED(HavePython(), "python3");
  NEED(HaveSiteBrowser(), "chromium");
  struct BadPage {
    const char* name;
    const char* body;
    std::vector<std::string> expected;  // lines of the browser pass, among others for the page
  };
  const std::vector<BadPage> pages = {
      {"LOG.html", "<script>console.log(\"x\")</script>", {"LOG.html: console.log: x"}},
      {"ERROR.html",
       "<script>noSuchRoutine();</script>",
       {"ERROR.html: uncaught exception: ReferenceError: noSuchRoutine is not defined (line 9)"}},
      {"PICTURE.html",
       "<img src=\"GONE.png\" alt=\"\">",
       {"PICTURE.html:9: src \"GONE.png\": no such file",
        "PICTURE.html: failed to load GONE.png: net::ERR_FILE_NOT_FOUND"}},
      // From file:// a script may not read the site's own files.
      {"FETCH.html",
       "<script>fetch(\"vexo.css\").catch(() => {});</script>",
       {"FETCH.html: failed to load vexo.css: net::ERR_FAILED"}},
      {"OUTSIDE.html",
       "<script>new Image().src = \"https://example.invalid/logo.png\";</script>",
       {"OUTSIDE.html: a request that leaves the site: https://example.invalid/logo.png"}},
  };
  std::vector<SiteFile> changes;
  for (const BadPage& p : pages) changes.push_back({p.name, Page(p.name, p.body)});
  TempDir dir;
  Outcome o = CheckSite(WriteSite(dir, changes));
  EXPECT_EQ(o.status, 1) << o.out << o.err;
  for (const BadPage& p : pages) {
    std::vector<std::string> lines = LinesOf(o.out, p.name);
    for (const std::string& e : p.expected) {
      // The lines are searched for, not compared as a list, since the browser may have more to say
      // about a page than the case names.
      EXPECT_NE(std::find(lines.begin(), lines.end(), e), lines.end()) << e << "\n" << o.out;
    }
  }
  for (const char* clean : {"index.html", "MAIN.html", "MY FORM.html"}) {
    EXPECT_EQ(LinesOf(o.out, clean), std::vector<std::string>()) << clean;
  }
  // Five bad pages and the three clean ones make 8.
  EXPECT_NE(o.out.find("site_check: 8 pages, static and browser ("), std::string::npos) << o.out;
}

/// Whether a running process's command line holds `text`.
bool ProcessMentions(const std::string& text) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    // In /proc the directories named by digits alone are the processes; the other entries have no
    // command line to read.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // The arguments are separated by NUL bytes, not blanks, so the text is found only when it lies
    // within a single argument, as a path does.
    std::string line = ReadFile(entry.path() / "cmdline");
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(SiteCheck, HungPageOrLongRunStopsChromiumAndRemovesItsProfile) {
  NEED(HavePython(), "python3");
  NEED(HaveSiteBrowser(), "chromium");
  struct StopCase {
    const char* options;
    std::vector<std::string> expected;  // the problem lines, in order
  };
  // The pages come in name order: HANG, LOG, SPIN. With 2 seconds a page, the first is given up
  // and the run goes on. SPIN.html starts its loop from a timer set in the load event, so it
  // finishes loading and only then stops answering. In the second case the page limit of 60
  // seconds cannot be reached within the 6 for the whole run, so the run ends at HANG.html and the
  // other two pages give no lines.
  const std::vector<StopCase> cases = {
      // The page that hangs is given up and the next page is still checked;
      // so is one that hangs once loaded.
      {"--page-timeout 2",
       {"HANG.html: did not finish loading in 2 s", "LOG.html: console.log: after",
        "SPIN.html: stopped answering: no answer to Runtime.evaluate"}},
      {"--timeout 6 --page-timeout 60", {"HANG.html: the browser pass took longer than 6 s"}},
  };
  for (const StopCase& c : cases) {
    TempDir dir;
    std::string site = WriteSite(dir, {{"HANG.html", Page("HANG", "<script>while (true) {}</script>")},
                                       {"LOG.html", Page("LOG", "<script>console.log(\"after\")</script>")},
                                       {"SPIN.html", Page("SPIN",
                                                          "<script>addEventListener(\"load\", () => "
                                                          "setTimeout(() => { while (true) {} }, 0));</script>")}});
    // Temporary files are sent to an empty directory of this case's own. It has to exist before
    // the run, and whatever is found in it afterwards was left by the check.
    std::filesystem::create_directory(dir / "tmp");
    Outcome o = CheckSite(site, "", "", c.options, "TMPDIR=" + (dir / "tmp"));
    EXPECT_EQ(o.status, 1) << c.options << "\n" << o.err;
    std::vector<std::string> lines = SplitLines(o.out);
    ASSERT_FALSE(lines.empty());
    // The last line is the summary and is dropped, which leaves the problems. The ASSERT before it
    // is needed because pop_back on an empty vector is undefined.
    lines.pop_back();
    EXPECT_EQ(lines, c.expected) << c.options << "\n" << o.out;
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp")) << c.options;
    // The path belongs to this case alone, so a process that names it on its command line was
    // started by this run and is still alive.
    EXPECT_FALSE(ProcessMentions(dir / "tmp")) << c.options;
  }
}

TEST(SiteCheck, ASearchNeedsTheFrontPagesBox) {
  NEED(HavePython(), "python3");
  NEED(HaveSiteBrowser(), "chromium");
  TempDir dir;
  // The clean front page has no search box, so asking for a search must be reported as a problem
  // of index.html and not be passed over.
  Outcome o = CheckSite(WriteSite(dir), "", "", "--search main=1");
  EXPECT_EQ(o.status, 1) << o.out << o.err;
  EXPECT_EQ(LinesOf(o.out, "index.html"), std::vector<std::string>{"index.html: search \"main\": no search box"});
}

TEST(SiteCheck, PanAndZoomNeedTheCallGraphsPicture) {
  NEED(HavePython(), "python3");
  NEED(HaveSiteBrowser(), "chromium");
  TempDir dir;
  // The page is there but without a picture, so the problem must name what is missing on it.
  Outcome o =
      CheckSite(WriteSite(dir, {{"callgraph.html", Page("C", "<h1>C</h1><p>No picture.</p>")}}), "", "", "--pan-zoom");
  EXPECT_EQ(o.status, 1) << o.out << o.err;
  EXPECT_EQ(LinesOf(o.out, "callgraph.html"),
            std::vector<std::string>{"callgraph.html: pan and zoom: no picture with its buttons"});
}

// A check that could not be made must not look like a pass: status 2 stands apart from 0 for no
// problems and 1 for problems found. Only Python is needed, since neither run gets as far as a
// working browser.
TEST(SiteCheck, BrowserThatCannotRunIsNoPass) {
  NEED(HavePython(), "python3");
  TempDir dir;
  std::string site = WriteSite(dir);
  std::filesystem::create_directory(dir / "tmp");
  Outcome missing = CheckSite(site, "", "", "--chromium /nonexistent/chromium");
  EXPECT_EQ(missing.status, 2) << missing.out;
  EXPECT_NE(missing.err.find("no Chromium found"), std::string::npos) << missing.err;
  // A browser that ends at once: the pipe closes before any answer.
  Outcome gone = CheckSite(site, "", "", "--chromium /bin/false", "TMPDIR=" + (dir / "tmp"));
  EXPECT_EQ(gone.status, 2) << gone.out;
  EXPECT_NE(gone.err.find("site_check: chromium failed: "), std::string::npos) << gone.err;
  EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
}

}  // namespace
}  // namespace vexo
