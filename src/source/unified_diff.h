// A unified diff of two texts, as patch reads it: lines are the bytes up to
// and including each line feed (a carriage return stays in its line), so the
// texts' own line ends are kept.
#pragma once
#include <string>
#include <string_view>

namespace vexo {

/// The diff that turns `oldText` into `newText`: "--- NAME", "+++ NAME",
/// then hunks with `context` lines of context around each change.  The
/// names are written as given, or in double quotes with C escapes when they
/// hold a control character, a quote or a backslash.  `newLabel` follows
/// the second name after a tab ("(reformatted)"), when it is not empty.
/// Equal texts give an empty diff.
std::string UnifiedDiff(std::string_view oldText, std::string_view newText, const std::string& name,
                        const std::string& newLabel, int context = 3);

}  // namespace vexo
