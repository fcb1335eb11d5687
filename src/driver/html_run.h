// The --html run: the application as a site of linked pages in a directory.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "run/run_context.h"
#include "views/html.h"

namespace vexo {

/// The site's settings from the run's configuration: the listing's marks,
/// and the words its program pages colour.
SiteSettings SiteSettingsOf(RunContext& rc);

/// Every line of the program `in` to `each`, as it stands, and the
/// reformat's text of it into `reformatted` where that differs (for a
/// program small enough to hold).
void ProgramText(RunContext& rc, std::unique_ptr<InputFile> in, const std::function<void(std::string_view, bool)>& each,
                 std::string& reformatted);

/// Writes the site of the file set into the directory of --html.
void RunHtmlSite(RunContext& rc);

}  // namespace vexo
