// Code page 437, the character set of every text the system reads and writes.
#pragma once
#include <string>
#include <string_view>

namespace vexo {

/// The Unicode code point that a code page 437 byte stands for.
char32_t Cp437ToUnicode(unsigned char byte);
/// Text of code page 437 bytes as UTF-8 (bytes below 128 stay as they are).
std::string Cp437ToUtf8(std::string_view text);
/// Text made safe to show on a terminal: control bytes that would move the
/// cursor or start an escape sequence (all below 32 but tab, line feed,
/// carriage return, form feed and backspace, and 127) become their code page
/// 437 pictures in UTF-8, or '.' otherwise; with `utf8` the rest is converted
/// as Cp437ToUtf8 does.
std::string TerminalSafe(std::string_view text, bool utf8);
/// True when the locale's character set is UTF-8 (the caller has set the locale).
bool LocaleIsUtf8();

}  // namespace vexo
