// The characters of names as the model reads them: a name begins with a
// letter or an underscore and goes on with letters, digits and underscores;
// blanks (space, tab, CR, LF) stand between a statement's tokens.
#pragma once

namespace vexo {

/// The classes as a table: 1 starts a name, 2 goes on with one, 4 is a
/// blank between tokens.
struct NameCharClasses {
  unsigned char of[256] = {};
  constexpr NameCharClasses() {
    for (int c = 0; c < 256; ++c) {
      bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
      bool digit = c >= '0' && c <= '9';
      bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
      of[c] = static_cast<unsigned char>((letter ? 1 : 0) | (letter || digit ? 2 : 0) | (blank ? 4 : 0));
    }
  }
};
inline constexpr NameCharClasses kNameCharClasses;

inline bool IsNameStart(char c) { return (kNameCharClasses.of[static_cast<unsigned char>(c)] & 1) != 0; }
inline bool IsNameChar(char c) { return (kNameCharClasses.of[static_cast<unsigned char>(c)] & 2) != 0; }
inline bool IsTokenBlank(char c) { return (kNameCharClasses.of[static_cast<unsigned char>(c)] & 4) != 0; }

}  // namespace vexo
