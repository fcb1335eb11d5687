#include "driver/html_run.h"

#include <algorithm>
#include <cctype>

#include "config/config.h"
#include "driver/application.h"
#include "driver/model_set.h"
#include "platform/files.h"
#include "platform/owned_dir.h"
#include "platform/process.h"
#include "programs/listing.h"
#include "views/html.h"

namespace vexo {

namespace {

/// Graphviz's time to draw the whole application, and the most SVG taken.
constexpr int kDotTimeLimitMs = 20000;
constexpr size_t kDotOutputCap = 64u << 20;

/// Whether `word` (small letters) is a control word of one word (the first
/// word of "do while" alone is a keyword).
bool IsControlWord(const WordList& list, const std::string& word) {
  auto at = std::lower_bound(list.begin(), list.end(), word,
                             [](const WordEntry& e, const std::string& w) { return e.word < w; });
  return at != list.end() && at->word == word;
}

bool DrawWithDot(const std::string& dot, std::string& svg, std::string& why) {
  ProgramResult r = RunProgram({"dot", "-Tsvg"}, dot, kDotTimeLimitMs, kDotOutputCap);
  if (!r.started) {
    why = "Graphviz dot could not be run (" + r.why + ")";
    return false;
  }
  if (!r.why.empty()) {
    why = "Graphviz dot failed: " + r.why;
    return false;
  }
  svg = std::move(r.output);
  return true;
}

/// The most bytes of a program held whole for its reformatted text; a
/// bigger one is read line by line and gets none.
constexpr uint64_t kHeldProgram = 16u << 20;

}  // namespace

void ProgramText(RunContext& rc, std::unique_ptr<InputFile> in, const std::function<void(std::string_view, bool)>& each,
                 std::string& reformatted) {
  if (!in) return;
  uint64_t size = in->Size();
  if (size <= kHeldProgram) {
    std::string bytes(static_cast<size_t>(size), '\0');
    bytes.resize(in->Read(bytes.data(), bytes.size()));
    rc.ContinuationPending = false;
    rc.OpenQuote = 0;
    reformatted = ReformattedText(rc, bytes);
    rc.ContinuationPending = false;
    rc.OpenQuote = 0;
    if (reformatted == bytes) reformatted.clear();
    in = InputFile::FromBytes(std::move(bytes), InputFile::Mode::Text);
  }
  std::string line;
  while (true) {
    line.clear();
    bool ended = in->AppendLine(line, kListedLineRoom + 2);
    bool cut = false;
    if (!ended && line.size() >= kListedLineRoom + 2) {
      // The rest of a long line is passed over.
      cut = true;
      std::string rest;
      do {
        rest.clear();
        ended = in->AppendLine(rest, 1u << 16);
      } while (!ended && !rest.empty());
    }
    if (line.empty() && !ended && !cut) break;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.size() > kListedLineRoom) {
      line.resize(kListedLineRoom);
      cut = true;
    }
    each(line, cut);
  }
}

namespace {

/// The pages of the site, each put into the directory as it is made.
class SitePages : public PageSink {
 public:
  SitePages(RunContext& rc, OwnedDirectory& dir, const std::string& directory)
      : rc_(rc), dir_(dir), directory_(directory) {}
  void Open(const std::string& name) override {
    name_ = name;
    if (!dir_.Create(name, file_, why_)) Fail();
  }
  void Add(std::string_view bytes) override {
    if (!file_.Add(bytes, why_)) Fail();
  }
  void Close() override {
    if (!file_.Close(why_)) Fail();
  }

 private:
  [[noreturn]] void Fail() { ViewError(rc_, directory_ + "/" + name_ + ": " + why_); }
  RunContext& rc_;
  OwnedDirectory& dir_;
  const std::string& directory_;
  OwnedDirectory::File file_;
  std::string name_, why_;
};

}  // namespace

SiteSettings SiteSettingsOf(RunContext& rc) {
  SiteSettings settings;
  settings.version = VEXO_VERSION;
  settings.verticalLine = rc.config.vertical_line;
  settings.tabLength = rc.config.tablength;
  settings.slashComments = rc.config.HasSlashComments();
  settings.wordClass = [&cfg = rc.config, lower = std::string()](std::string_view word,
                                                                 bool call) mutable -> const char* {
    lower.assign(word);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (IsControlWord(cfg.ControlWordList, lower)) return "kc";
    if (call && cfg.IsBuiltinFunction(word)) return "kb";
    if (cfg.IsKeyword(lower)) return "kw";
    return nullptr;
  };
  return settings;
}

void RunHtmlSite(RunContext& rc) {
  if (rc.ToPrinter) ViewError(rc, "--html writes only into its directory: P is not taken with it");
  if (rc.ownedOutput) ViewError(rc, "--html writes only into its directory: F= is not taken with it");
  const std::string& directory = rc.opt.htmlDirectory;
  Application app = ReadApplication(rc);

  SiteSettings settings = SiteSettingsOf(rc);
  HtmlSite site(app, settings);

  OwnedDirectory dir;
  std::string why;
  if (!dir.Open(directory, why)) ViewError(rc, directory + ": " + why);
  std::vector<std::string> foreign = dir.Foreign(site.FileNames());
  if (!foreign.empty()) {
    std::string names;
    for (size_t k = 0; k < foreign.size() && k < 5; ++k) names += (k ? ", " : "") + foreign[k];
    if (foreign.size() > 5) names += " and " + std::to_string(foreign.size() - 5) + " more";
    ViewError(rc, directory + ": " + names + (foreign.size() == 1 ? " is" : " are") + " not of an earlier site (its " +
                      OwnedDirectory::kManifest + " does not name " + (foreign.size() == 1 ? "it" : "them") +
                      "); nothing written");
  }
  if (!dir.Begin(site.FileNames(), why)) ViewError(rc, directory + "/" + OwnedDirectory::kManifest + ": " + why);
  dir.SetFrontPage(HtmlSite::kFrontPage);

  ProgramSource source = [&rc](const ApplicationFile& file, const std::function<void(std::string_view, bool)>& each,
                               std::string& reformatted) {
    ProgramText(rc, InputFile::Open(file.diskPath, InputFile::Mode::Text), each, reformatted);
  };
  SitePages pages(rc, dir, directory);
  site.Write(pages, source, DrawWithDot);
  if (!dir.Finish(why)) ViewError(rc, directory + ": " + why);
}

}  // namespace vexo
