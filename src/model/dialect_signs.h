// What an application's files show of the dialect it is written in: the
// forms of Clipper 5 and of Harbour that older dialects do not have.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

enum class DialectSign { None, Clipper, Harbour };

/// The signs of `names` (file names, any letter case: .CH, .RMK, .LNK and
/// .CLP files are Clipper's, .HBP, .HBM and .HBC Harbour's) and of the
/// first bytes of each program file of `programPaths`: #include, :=, LOCAL
/// and STATIC declarations are Clipper 5's; CLASS ... ENDCLASS, ::, hash
/// literals {=>} and hb_ functions are Harbour's.  Harbour's win.
DialectSign DialectSignsOf(const std::vector<std::string>& programPaths, const std::vector<std::string>& names);

/// The signs of one program text (its first bytes).
DialectSign DialectSignsOfText(std::string_view text);

}  // namespace vexo
