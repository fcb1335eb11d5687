#include "config/config.h"

#include "driver/run_context.h"
#include "driver/status.h"

namespace vexo {

bool Configuration::InList(ExtKey key, const std::string& pattern) const {
  return List(key).find(pattern) != std::string::npos;
}

void Configuration::Release() {
  ControlWordList.clear();
  KeywordList.clear();
  ExtensionGroupList.clear();
}

std::string LocateConfiguration(const std::string&) { return {}; }

void ReadConfigurationFile(RunContext&, InputFile&) {}

void ReadConfiguration(RunContext& rc, const std::string&) {
  // Placeholder until the reader lands: a usable default set of lists.
  const char* keys[] = {"PRG", "DBF", "MEM", "FMT", "MDX", "NDX", "IDX", "NTX", "VUE", "FRM", "LBL"};
  for (size_t i = 0; i < static_cast<size_t>(ExtKey::Count); ++i) {
    rc.config.ExtensionLists[i] = std::string("/") + keys[i] + "/";
  }
}

}  // namespace vexo
