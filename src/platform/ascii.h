// Letter case in ASCII, as DOS names and the xBase languages take it: bytes
// above 127 have no case.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vexo {

/// ASCII-only case changes; bytes above 127 are left alone.
std::string UpperAscii(std::string_view s);
std::string LowerAscii(std::string_view s);
inline char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
/// LowerChar over `n` characters at `text`, in place (sixteen at a time
/// where the processor can).
void LowerAsciiInPlace(char* text, size_t n);

/// Two texts equal without regard to letter case (ASCII).
inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

/// `text` begins with `prefix`, letter case ignored (ASCII).
inline bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace vexo
