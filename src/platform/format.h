// Safe formatted text: every template is a literal checked by the compiler,
// so data read from a file never becomes a format.
#pragma once
#include <cstdarg>
#include <string>

namespace vexo {

/// Formats like printf into a string of any length.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
/// The same with an argument list.
std::string VFormat(const char* fmt, va_list ap) __attribute__((format(printf, 1, 0)));

/// Appends `n` in decimal, right-aligned in `width` columns as "%*lld" does
/// (the hot paths' numbers, without printf).
void AppendDecimal(std::string& out, long long n, int width = 0);

}  // namespace vexo
