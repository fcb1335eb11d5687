#include "driver/html_run.h"

#include "config/config.h"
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

void RunHtmlSite(RunContext& rc) {
  if (rc.ToPrinter) ViewError(rc, "--html writes only into its directory: P is not taken with it");
  if (rc.ownedOutput) ViewError(rc, "--html writes only into its directory: F= is not taken with it");
  const std::string& directory = rc.opt.htmlDirectory;
  Application app = ReadApplicationOfTheRun(rc);

  SiteSettings settings;
  settings.version = VEXO_VERSION;
  settings.verticalLine = rc.config.vertical_line;
  settings.tabLength = rc.config.tablength;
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

  ListingSource listing = [&rc](const ApplicationFile& file, const std::function<void(const ListedLine&)>& each) {
    std::unique_ptr<InputFile> in = InputFile::Open(file.diskPath, InputFile::Mode::Text);
    if (in) ListProgramLines(rc, *in, each);
  };
  SitePages pages(rc, dir, directory);
  site.Write(pages, listing, DrawWithDot);
  if (!dir.Finish(why)) ViewError(rc, directory + ": " + why);
}

}  // namespace vexo
