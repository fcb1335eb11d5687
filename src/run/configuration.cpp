#include "run/configuration.h"

#include "platform/files.h"
#include "source/tokens.h"

namespace vexo {

bool Configuration::InList(ExtKey key, const std::string& pattern) const {
  return List(key).find(pattern) != std::string::npos;
}

std::vector<std::string> Configuration::Libraries() const {
  std::vector<std::string> names;
  Tokens library(LibraryText);
  while (auto name = library.Next("\r/ \n\t")) names.emplace_back(*name);
  return names;
}

bool Configuration::IsKeyword(std::string_view word) const {
  if (!keywordIndex.BuiltFor(KeywordArray.size())) return vexo::IsKeyword(KeywordArray, word);
  if (KeywordArray.empty()) return false;
  LoweredWord lowered(word);
  return keywordIndex.Contains(lowered.View());
}

void Configuration::Release() {
  for (std::string& list : ExtensionLists) list.clear();
  ControlWordList.clear();
  KeywordList.clear();
  ExtensionGroupList.clear();
}

}  // namespace vexo
