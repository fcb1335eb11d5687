/*
 * Finds the problem list inside a file's record; the pointer leads into that record and dies with
 * it, null meaning the kind keeps none.
 */
#include "views/application.h"

namespace vexo {

const std::vector<std::string>* RecordProblems(const FileRecord& record) {
  return std::visit(
      [](const auto& r) -> const std::vector<std::string>* {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, ScreenRecord>) {
          return nullptr;
        } else {
          return &r.problems;
        }
      },
      record);
}

}  // namespace vexo
