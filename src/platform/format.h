// Safe formatted text: every template is a literal checked by the compiler,
// so data read from a file never becomes a format.
#pragma once
#include <string>

namespace vexo {

/// Formats like printf into a string of any length.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vexo
