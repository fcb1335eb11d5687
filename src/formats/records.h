// What the readers of the binary files find: one record per file, its
// facts and its problems.  The text listings render these records, and so
// do the documents (SQL, JSON, the site).  Texts are the file's bytes, in
// the application's code page.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexo {

class InputFile;

enum class IndexKind { Dbase, FoxBase, Clipper };

struct FieldRecord {
  std::string name;  // up to its first NUL
  unsigned char type = 0;
  unsigned width = 0;  // a long character field's decimal byte is its high byte
  unsigned decimals = 0;
  unsigned offset = 0;      // of its first byte in the record (the deletion flag is byte 0)
  bool mdxTag = false;      // the production MDX has a tag on it
  unsigned char flags = 0;  // Visual FoxPro: 1 system, 2 nullable, 4 binary
};

struct DatabaseRecord {
  unsigned char version = 0;
  /// The date of the last update as stored: years since 1900, month, day.
  int year = 0, month = 0, day = 0;
  unsigned long records = 0;
  uint16_t headerLength = 0;
  uint16_t recordLength = 0;
  unsigned char languageDriver = 0;  // byte 29: the code page of the texts, 0 when none is named
  /// The descriptors wholly in the file, up to the header's terminator.
  std::vector<FieldRecord> fields;
  std::vector<std::string> problems;
};

/// The year of a table's last update as the documents read its stored
/// byte: writers that count from 1900 store 100 and over for the years
/// from 2000, and those that keep two digits store 0 to 99.  Two digits
/// below 80 are read as 2000 to 2079 (no xBase table was written before
/// 1980), 80 to 99 as 1980 to 1999, 100 and over as 1900 plus the byte.
/// The seed's reports print the byte as they always have.
constexpr int UpdateYearOf(int stored) { return stored >= 0 && stored < 80 ? 2000 + stored : 1900 + stored; }

/// The type's name, at most 9 characters ("?" for an unknown letter).  B is
/// a double in Visual FoxPro tables and a binary memo in dBASE ones.
const char* FieldTypeName(unsigned char letter, unsigned char version);
/// True for the letters FieldTypeName knows.
bool IsKnownFieldType(unsigned char letter);
/// What the version byte says (dBASE III, dBASE IV with memo, ...).
const char* DatabaseVersionName(unsigned char version);
/// True when the version byte says a memo file belongs to the table.
bool HasMemoFile(unsigned char version);

struct IndexRecord {
  IndexKind kind = IndexKind::Dbase;
  std::string key;           // the key expression, up to 299 characters
  std::string forCondition;  // empty when the index has none (or the kind keeps none)
  unsigned keyLength = 0;
  bool unique = false;
  bool descending = false;
  std::vector<std::string> problems;
};

struct MdxTagRecord {
  std::string name;          // up to 13 characters
  std::string key;           // up to 220 characters
  unsigned char type = 0;    // 'C', 'D' or 'N'
  unsigned char source = 0;  // 2 tag, 1 index
  bool unique = false;
  bool descending = false;
};

struct MdxRecord {
  std::string database;  // the table the file belongs to, up to 13 characters
  unsigned announcedTags = 0;
  /// The tag entries wholly in the file.
  std::vector<MdxTagRecord> tags;
  std::vector<std::string> problems;
};

/// One variable of a memory file, as its record holds it.
struct MemoryVariable {
  std::string name;        // the name column: up to 10 bytes, to a NUL or a line feed
  unsigned char type = 0;  // the type letter (high bit cleared): A, C, D, L, N, else unknown
  bool isPublic = true;
  /// C: the value as far as it is read: up to its NUL or through its first
  /// line feed; the first 235 bytes of a value of 256 bytes or more; nothing
  /// for one over 4000 (a saved screen).
  std::string text;
  uint16_t length = 0;  // C: the stored length
  bool truncated = false;
  bool screen = false;
  double number = 0;  // N: the value; D: the day number
  int decimals = 0;   // N
  bool logical = false;
  int rows = 0, columns = 0;  // A: the dimensions (columns 0: one dimension)
  /// An element of the array before it: its subscripts (column 0 for one
  /// dimension); row 0 when the variable is no element.
  int row = 0, column = 0;
};

/// The type letters a memory file's variable may have.
bool IsMemoryType(int letter);
/// A variable's name without its trailing spaces, line feeds and control
/// characters.
std::string TrimmedMemoryName(std::string name);

enum class MemoryFileKind { Memory, NotMemory, Doubtful };

/// Reads a memory file variable by variable; `each` sees every one, an
/// unknown type last (nothing after it can be found).  Answers whether the
/// file is a memory file ("Not a mem-file", ".mem file?" otherwise).
MemoryFileKind ReadMemoryFile(InputFile& in, const std::function<void(const MemoryVariable&)>& each);

struct MemoryRecord {
  MemoryFileKind kind = MemoryFileKind::Memory;
  std::vector<MemoryVariable> variables;
  std::vector<std::string> problems;
};
MemoryRecord ReadMemoryRecord(InputFile& in);

struct FormColumn {
  std::optional<std::string> header;  // none: the form says -1
  std::string contents;
  int width = 0;
  bool totals = false;
  int decimals = 0;
};

/// A dBASE report form.  Each text is the form's expression as stored (up
/// to its NUL, at most 300 bytes); an expression number outside the form's
/// 55 gives an empty text, -1 gives none.
struct ReportFormRecord {
  std::optional<std::string> title, group, groupHeader, subgroup, subHeader;
  bool doubleSpace = false, summaryOnly = false, groupPage = false;
  bool ejectBefore = false, ejectAfter = false, plainPage = false;
  long pageWidth = 0, pageLength = 0, leftMargin = 0, rightMargin = 0;
  long columnCount = 0;             // as the form says
  std::vector<FormColumn> columns;  // the column records the form holds (at most 24)
  std::vector<std::string> problems;
};

struct LabelFormRecord {
  long width = 0, height = 0, leftMargin = 0, linesBetween = 0, spacesBetween = 0, across = 0;
  /// The label lines the form holds, at most 16 and at most the height.
  std::vector<std::string> lines;
  std::vector<std::string> problems;
};

/// One work area of a view file.
struct AreaRecord {
  int16_t number = 0;
  std::string database;
  std::string alias;
  /// The master index first, then the others, all that the area names.
  std::vector<std::string> indexFiles;
  std::string formatFile;  // empty: none
  bool related = false;
  std::string relatedInto;   // the alias of the area related into
  std::string relation;      // its first word, as the listing shows it
  std::string relationText;  // the whole expression
  std::string filter;        // empty: none; its first word, as the listing shows it
  std::string filterText;    // the whole condition
};

struct ViewRecord {
  std::vector<AreaRecord> areas;    // as the file announces them, as far as it holds them
  int16_t selected = 0;             // the number of the selected area
  std::vector<std::string> fields;  // the field list (SET FIELDS TO), when the view has one
  std::vector<std::string> problems;
};

}  // namespace vexo
