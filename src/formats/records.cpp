/*
 * Maps the one-byte codes of xBase tables, the field type letters and the version byte, to display
 * names and to the yes or no answers that follow from them. Each function is a pure lookup without
 * shared state, and a code it does not list gets a fallback answer rather than an error.
 */
#include "formats/records.h"

namespace vexo {

// The result points to a string literal, so callers need not free it. Letters are matched in upper
// case: 'c' gives "?".
const char* FieldTypeName(unsigned char letter, unsigned char version) {
  switch (letter) {
    case 'C': return "Character";
    case 'D': return "Date";
    case 'F': return "Float";
    case 'L': return "Logical";
    case 'M': return "Memo";
    case 'N': return "Numeric";
    case 'I': return "Integer";
    case 'B': return version >= 0x30 && version <= 0x32 ? "Double" : "Binary";
    case 'Y': return "Currency";
    case 'T': return "DateTime";
    case 'G': return "General";
    case 'P': return "Picture";
    case 'V': return "Varchar";
    case 'Q': return "Varbinary";
    case 'W': return "Blob";
    case '0': return "NullFlags";
    case '@': return "Timestamp";
    case '+': return "AutoInc";
    case 'O': return "Double";
    default: return "?";
  }
}

// Version 0 turns B into "Binary", which still counts as known. The test looks at the first
// character, so no real type name may begin with '?'.
bool IsKnownFieldType(unsigned char letter) { return FieldTypeName(letter, 0)[0] != '?'; }

const char* DatabaseVersionName(unsigned char version) {
  switch (version) {
    case 0x02: return "FoxBASE";
    case 0x03: return "dBASE III or later, no memo";
    case 0x04: return "dBASE IV, no memo";
    case 0x05: return "dBASE V, no memo";
    case 0x30: return "Visual FoxPro";
    case 0x31: return "Visual FoxPro, autoincrement";
    case 0x32: return "Visual FoxPro, varchar or varbinary";
    case 0x43: return "dBASE IV SQL table, no memo";
    case 0x63: return "dBASE IV SQL system file, no memo";
    case 0x7B: return "dBASE IV with memo";
    case 0x83: return "dBASE III with memo";
    case 0x8B: return "dBASE IV with memo";
    case 0x8E: return "dBASE IV with SQL table";
    case 0xCB: return "dBASE IV SQL table with memo";
    case 0xF5: return "FoxPro with memo";
    case 0xFB: return "FoxBASE with memo";
    default: return "unknown";
  }
}

// The Visual FoxPro bytes 0x30 to 0x32 answer false whatever fields the table has.
bool HasMemoFile(unsigned char version) {
  return version == 0x7B || version == 0x83 || version == 0x8B || version == 0xCB || version == 0xF5 || version == 0xFB;
}

}  // namespace vexo
