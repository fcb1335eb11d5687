// Link scripts: the files that say which programs make up each executable
// (a linker's .LNK, an .RMK make file, Clipper's .CLP list, Harbour's .hbp
// and .hbm projects).  Their first program is the executable's main one.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

struct Model;

/// One executable as its script names it: its name, and its programs as
/// written (directory and extension dropped, in capitals), main first.
struct LinkedExecutable {
  std::string name;
  std::vector<std::string> programs;
};

/// What a link script says.  `problems` names what it could not take (a
/// name of itself).
struct LinkScriptText {
  std::vector<LinkedExecutable> executables;
  std::vector<std::string> problems;
};

/// Whether `fileName` (NAME.EXT) is a link script, by its extension.
bool IsLinkScriptName(std::string_view fileName);

/// Reads the script `fileName` (NAME.EXT, its kind from the extension)
/// holding `text`.  Linear in the text; at most kMostLinked names each.
LinkScriptText ReadLinkScript(std::string_view fileName, std::string_view text);
constexpr size_t kMostLinked = 10000;

/// The executables of the model: each script's executables tied to the
/// model's programs (by base name, letter case ignored).  A name that is
/// no program of the model is a problem of the script; an executable none
/// of whose programs is in the model is left out.  `shown` is the name
/// views show for the script.
void AddExecutables(Model& model, const std::string& shown, const LinkScriptText& script);

}  // namespace vexo
