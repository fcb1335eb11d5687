// The site's style sheet and script: views/site/vexo.css and vexo.js, made
// into strings by the build (cmake/embed_file.cmake).
#pragma once
#include <string_view>

namespace vexo {

extern const std::string_view kSiteStyleSheet;
extern const std::string_view kSiteScript;

}  // namespace vexo
