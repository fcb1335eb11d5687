// The making of the site's pages, shared by the files of views/site/: one
// file per kind of page, the links and texts every page uses here.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formats/memory.h"
#include "views/callgraph.h"
#include "views/html.h"
#include "views/json.h"
#include "views/site_graph.h"
#include "views/site_search.h"
#include "views/symbols.h"

namespace vexo {

/// Appends `text` with &, <, >, " and ' written as HTML references.
void AppendEscaped(std::string& out, std::string_view text);

struct HtmlSite::Impl {
  const Application& app;
  const CallIndex callIndex = IndexCalls(app.model);
  SiteSettings settings;
  const CodePage& page;
  std::vector<SymbolEntry> symbols;
  std::vector<int> useEntry;                  // Model::names index -> symbols index
  std::vector<std::string> filePage;          // per Application::files: its page, "" for none
  std::vector<std::string> reformattedPage;   // per Application::files: a program's reformatted text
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
  /// Per model file: its table opens (Model::opens), in line order.
  std::vector<std::vector<int>> opensIn;
  std::map<std::string, int> fileAtPath;                   // disk path -> Application::files index
  std::map<std::pair<std::string, int>, int> fieldSymbol;  // (NAME, table) -> symbols index
  /// The lines that open each table (its base name): USE, APPEND FROM, COPY TO.
  std::map<std::string, std::map<int, std::vector<uint32_t>>> tableUses;
  /// The class of each word a program page has coloured (SiteSettings::wordClass), apart for a call.
  mutable std::unordered_map<std::string, const char*> wordClasses[2];

  struct KindLabel {
    const char* kind;
    const char* title;  // of the index's list
    const char* one;    // one file of the kind
  };
  static const std::array<KindLabel, 12> kKinds;
  static const KindLabel& LabelOf(const std::string& kind);
  /// NAME of "DIR\NAME.EXT" in capitals: what a program's file name stands for.
  static std::string BaseOfTarget(std::string_view written);
  /// The group of files a reference names, or "" when it names no file of a page.
  static const char* GroupOfReference(ReferenceKind kind);
  /// The group a file of a kind is named in: one for every kind of index.
  static std::string GroupOfKind(const std::string& kind);
  /// "1 record", "2 records".
  static std::string Counted(size_t n, const char* one, const char* many);
  static std::string Number(double value, int decimals);

  /// One link of a program line: the word it is on, and where it goes.
  struct LineLink {
    uint32_t line;
    std::string word;         // in capitals
    const std::string* href;  // one of the site's links, kept by the site
    const char* kind;         // its class in the page: "c" a call, "f" a file, "v" a name
  };

  /// What a program's picture shows: its callers in other files, its
  /// routines, what they call in other files and the calls that reach
  /// nothing of the model; and the lines between them.
  struct PictureParts {
    std::vector<int> own, callers, callees;
    std::vector<std::string> outside;
    std::vector<std::pair<int, int>> edgesIn, edgesOut;     // (caller, own) and (own, callee)
    std::vector<std::pair<int, std::string>> edgesOutside;  // (own, name)
  };

  /// The links of a program file's lines, found line by line as the
  /// listing goes: its references and name uses are walked in line order,
  /// and only one line's links are held.
  class LineLinks;
  class TextPages;

  Impl(const Application& a, const SiteSettings& s) : app(a), settings(s), page(*a.codePage) {}

  // ---- texts, links and set-up (site/common.cpp) -----------------------------
  /// Users' text: converted from the code page, control characters shown
  /// as their pictures, escaped.
  std::string Text(std::string_view raw) const;

  void AppendText(std::string& out, std::string_view raw) const;

  /// A file name: UTF-8 as it is when it is valid, else from the code page.
  std::string Name(const std::string& name) const;

  /// VEXO's own characters (code page 437).
  std::string Own(std::string_view raw) const;

  std::string Link(const std::string& href, const std::string& html) const;

  /// The part of a listing that shows line `line`: the one rule every link
  /// to a line follows.
  uint32_t PartOfLine(uint32_t line) const;

  void AppendPageHref(std::string& out, int appFile, uint32_t line = 0) const;

  std::string PageHref(int appFile, uint32_t line = 0) const;

  const std::string& DefinitionHref(int d) const;

  std::string DefinitionName(int d) const;

  std::string DefinitionLink(int d) const;

  /// The file's path (relative to the filespec's directory) linked to its
  /// page: the lists of the index name files by their paths, so that two
  /// files of one name in two folders are told apart.
  std::string PathLink(int f) const;

  std::string FileLink(int f) const;

  /// "NAME.PRG:12" linked to the line.
  std::string PlaceLink(int modelFile, uint32_t line) const;

  std::string LineNumberLink(int modelFile, uint32_t line) const;

  /// A page's start, up to its body.
  std::string PageHead(const std::string& title) const;

  /// A page's end, after its body.
  std::string PageTail(bool search = false) const;

  std::string Page(const std::string& title, const std::string& body, bool search = false) const;

  std::string Problems(int f) const;

  std::string Heading(int f, const std::string& what) const;

  /// The links to each file's page and each definition's line, made once
  /// for every page that shows them.
  void PrepareLinks();

  void Prepare();

  /// Each file's definitions, names and references, each routine's callers
  /// and calls, and the program lines that open each table.
  void IndexModel();

  int FileOfReference(const Reference& r) const;

  // ---- program pages (site/program_page.cpp) ---------------------------------
  void AppendCodeLine(std::string& html, std::string_view text, const LineLink* links, const LineLink* end,
                      bool& inComment) const;

  /// The routines of a program with their callers and calls, appended to
  /// `out`; `flush` is called whenever `out` has grown long.
  void AppendRoutinesBox(std::string& out, int modelFile, const std::function<void()>& flush) const;

  PictureParts PartsOfPicture(int modelFile) const;

  /// The picture of a program's calls: its callers, its routines and what
  /// they call, in three columns.
  void AppendProgramPicture(std::string& out, int modelFile, const std::function<void()>& flush) const;

  std::string PictureName(int d) const;

  /// A program's page, and the parts of a long listing, handed to `sink`
  /// as they are made: no more than a line and a bounded piece are held.
  /// A line of a program for the code search, in UTF-8.
  void AddSearchLine(CodeSearch& search, std::string_view text) const;

  void ProgramPage(int f, const ProgramSource& source, PageSink& sink, CodeSearch& search) const;
  void AppendFilesItOpens(std::string& out, int modelFile) const;
  std::string UseDetails(int modelFile, const Reference& r, const std::vector<int>& indexes,
                         std::set<int>& taken) const;
  size_t PhraseEnd(std::string_view text, size_t stop, const std::string& word) const;
  bool AppendLeadingComment(std::string& html, std::string_view text, bool& inComment, size_t& i) const;
  void ReformattedPage(int f, std::string_view text, PageSink& sink) const;

  // ---- database pages (site/database_page.cpp) -------------------------------
  /// The programs that open a table, grouped by program, each line linked.
  std::string UsedBy(const std::string& path, const std::string& base) const;

  int SymbolOfField(const std::string& field, int table) const;

  int TableOfFile(const ApplicationFile& file) const;

  std::string DatabasePage(int f, const DatabaseRecord& r) const;

  // ---- index pages (site/index_page.cpp) -------------------------------------
  std::string TableCell(const IndexTable& t) const;

  std::string IndexPage(int f, const IndexRecord& r) const;

  std::string MdxPage(int f, const MdxRecord& r) const;

  // ---- memory file pages (site/memory_page.cpp) ------------------------------
  std::string MemoryValue(const MemoryVariable& v) const;

  std::string MemoryPage(int f, const MemoryRecord& r) const;

  // ---- forms, views and screen formats (site/forms_page.cpp) -----------------
  std::string Optional(const std::optional<std::string>& text) const;

  std::string ReportFormPage(int f, const ReportFormRecord& r) const;

  std::string LabelFormPage(int f, const LabelFormRecord& r) const;

  std::string FileNamed(const std::string& group, const std::string& name) const;

  std::string ViewPage(int f, const ViewRecord& r) const;

  std::string ScreenPage(int f, const ScreenRecord& r) const;

  // ---- name pages (site/names_page.cpp) --------------------------------------
  std::string SymbolPage(size_t s) const;

  std::string NamesPage() const;

  // ---- the call graph page (site/graph_page.cpp) -----------------------------
  std::string WholeDot() const;

  /// How the call graph's pictures and neighbourhoods write names and links.
  GraphTexts Texts() const;

  std::string CallGraphPage(const GraphDrawer& draw) const;

  // ---- the front page and the search index (site/front_page.cpp) -------------
  std::string DefinitionList(const std::vector<int>& list, const char* none) const;

  std::string Summary(int f) const;

  std::string FrontPage() const;

  std::string SearchIndex() const;
  // ---- lists across the application (site/lists_page.cpp) --------------------
  std::string DeadCodePage() const;
  std::string MissingPage() const;
  std::string TablesPage() const;
};

}  // namespace vexo
