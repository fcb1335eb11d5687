// Code page 437, the character set of every text the system reads and writes.
#pragma once
#include <string>
#include <string_view>

namespace vexo {

/// The Unicode code point that a code page 437 byte stands for.
char32_t Cp437ToUnicode(unsigned char byte);
/// Text of code page 437 bytes as UTF-8 (bytes below 128 stay as they are).
std::string Cp437ToUtf8(std::string_view text);
/// True when the locale's character set is UTF-8 (the caller has set the locale).
bool LocaleIsUtf8();

}  // namespace vexo
