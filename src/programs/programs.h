// Program files: the standard report, the listing and reformatter, the search.
#pragma once
#include <string>

namespace vexo {

struct RunContext;

/// The standard documentation of one program file.
void DocumentProgram(RunContext& rc);
/// The page check of the program file report and of the listing.
void ProgramPageBreak(RunContext& rc);
/// The page check with a "Page" footer that these reports share: when the
/// page is full, the footer, a form feed and the report's title again.
void FooterPageBreak(RunContext& rc, void (*title)(RunContext&));
/// The L listing or the R reformat of one program file.
void ListOrReformat(RunContext& rc);
/// After a reformat: keeps the old text as NAME.BAK and puts the work file
/// under the program file's name.
void ReplaceWithReformatted(RunContext& rc);
/// Every line of the current file that holds the search text.
void SearchFile(RunContext& rc, const std::string& text);
/// The page check of the search listing.
void SearchPageBreak(RunContext& rc);

}  // namespace vexo
