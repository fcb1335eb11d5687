#include "run/configuration.h"

#include <algorithm>

#include "platform/files.h"
#include "source/text.h"
#include "source/tokens.h"

namespace vexo {

bool Configuration::InList(ExtKey key, const std::string& pattern) const {
  return List(key).find(pattern) != std::string::npos;
}

std::optional<ExtKey> Configuration::KindOf(const std::string& pattern) const {
  static constexpr ExtKey kOrder[] = {ExtKey::Database,    ExtKey::ReportForm,   ExtKey::Dbase4Index,
                                      ExtKey::Dbase3Index, ExtKey::ClipperIndex, ExtKey::FoxIndex,
                                      ExtKey::Program,     ExtKey::Memory,       ExtKey::Format,
                                      ExtKey::VueFile,     ExtKey::LabelForm};
  for (ExtKey k : kOrder) {
    if (InList(k, pattern)) return k;
  }
  return std::nullopt;
}

std::vector<std::string> Configuration::Libraries() const {
  std::vector<std::string> names;
  static constexpr DelimiterSet kNameDelims{"/ \t"};
  Tokens library(LibraryText);
  while (auto name = library.Next(kNameDelims)) names.emplace_back(*name);
  return names;
}

bool Configuration::IsKeyword(std::string_view word) const {
  if (!keywordIndex.BuiltFor(KeywordArray.size())) return vexo::IsKeyword(KeywordArray, word);
  if (KeywordArray.empty()) return false;
  LoweredWord lowered(word);
  return keywordIndex.Contains(lowered.View());
}

bool Configuration::IsBuiltinFunction(std::string_view name) const {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return std::binary_search(BuiltinFunctions.begin(), BuiltinFunctions.end(), upper);
}

void Configuration::Release() {
  for (std::string& list : ExtensionLists) list.clear();
  ControlWordList.clear();
  KeywordList.clear();
  ExtensionGroupList.clear();
}

}  // namespace vexo
