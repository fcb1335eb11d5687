// Program files: the standard report, the listing and reformatter, the search.
#pragma once
#include <string>
#include <vector>

#include "programs/reformat_session.h"
#include "report/paged_writer.h"
#include "source/reformat.h"

namespace vexo {

struct RunContext;
struct Configuration;
enum class FileTitle;
class InputFile;

/// The standard documentation of one program file.
void DocumentProgram(RunContext& rc, PagedWriter& w);

/// The program's heading comment from its first lines (as read, pieces of
/// at most 254 bytes): the '*' comment lines at the top, blank lines among
/// them allowed, within the first ten lines; each without its leading
/// blanks.
std::vector<std::string> HeadingComment(const std::vector<std::string>& firstLines);
/// The first ten lines of a program file, as the heading is looked for in.
std::vector<std::string> FirstLines(InputFile& in);
/// The page check of the program file report and of the listing.
void ProgramPageBreak(RunContext& rc, PagedWriter& w);
/// The words of the configuration the listing and the reformat use (the
/// configuration must outlive them).
DialectWords ReformatWords(const Configuration& cfg);
/// The L listing or the R reformat of one program file; `session` carries
/// what goes on from one program to the next.
void ListOrReformat(RunContext& rc, PagedWriter& w, ReformatSession& session);
/// After a reformat: keeps the old text as NAME.BAK and puts the work file
/// under the program file's name (at once, or with its batch).
void ReplaceWithReformatted(RunContext& rc, ReformatSession& session);
/// Carries out the replacements still waiting for their batch; called at
/// the end of the file set and at an early end of the run.
void FinishReformats(RunContext& rc, ReformatSession& session);
/// R with --diff or --check: the current program's reformat made in memory;
/// when it differs from the file, its diff (--diff) or its name goes to the
/// report and the run's count of programs to reformat grows.
void PreviewReformat(RunContext& rc, PagedWriter& w, ReformatSession& session);
/// Every line of the current file that holds the search text.
void SearchFile(RunContext& rc, PagedWriter& w, const std::string& text);
/// The page check of the search listing.
void SearchPageBreak(RunContext& rc, PagedWriter& w);

}  // namespace vexo
