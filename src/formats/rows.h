// The records of a database one at a time, and what each field holds: the
// readers of the data itself (the header's reader is database.cpp).  Values
// keep the file's bytes where they are text; the caller converts them from
// the table's code page.  Nothing here holds more than one record.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/records.h"

namespace vexo {

class InputFile;

/// Reads the records of a table in order, each exactly recordLength bytes
/// (its deletion flag first).  It reads as many as the header promises and
/// the file wholly holds; `problems` says when the two differ.
class RowReader {
 public:
  RowReader(InputFile& in, const DatabaseRecord& table);
  /// The next record; false at the end.
  bool Next(std::string_view& record);
  /// The number (from 1) of the record last given.
  unsigned long Number() const { return number_; }
  /// The records the reader gives.
  unsigned long Count() const { return count_; }
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  InputFile& in_;
  std::string buffer_;
  unsigned long count_ = 0;
  unsigned long number_ = 0;
  std::vector<std::string> problems_;
};

enum class ValueKind {
  Null,
  Text,       // bytes in the table's code page
  Number,     // an exact decimal text: -?digits(.digits)? (or a double's shortest form)
  Date,       // YYYY-MM-DD
  Timestamp,  // YYYY-MM-DD HH:MM:SS.mmm
  Logical,
  Bytes,  // raw bytes
  Memo,   // a memo field: `block` holds its first block
};

struct FieldValue {
  ValueKind kind = ValueKind::Null;
  std::string text;  // Text, Number, Date, Timestamp, Bytes
  bool logical = false;
  uint64_t block = 0;   // Memo
  std::string problem;  // why a value that is there became NULL (or was changed)
};

/// Where a field's bits stand in Visual FoxPro's _NullFlags field: -1 when
/// it has none.
struct NullBits {
  int null = -1;    // set: the field is NULL
  int length = -1;  // set: a V or Q field's length is its last byte
};

/// The bits of every field of `table` (a field without _NullFlags has none),
/// and the _NullFlags field's index (-1 when the table has none).
std::vector<NullBits> NullFlagBits(const DatabaseRecord& table, int& flagsField);

/// The width of the numeric column a field becomes (its precision and
/// scale), or nothing when its column takes any number.
struct NumericColumn {
  unsigned precision = 0, scale = 0;
  bool integer = false;  // integer: no decimals and at most 9 digits
};
std::optional<NumericColumn> NumericColumnOf(const FieldRecord& f);

struct DecodeRules {
  bool keepBlanks = false;  // character fields keep their trailing blanks
};

/// The value of field `f` of a record, `raw` its bytes; `nullFlags` the
/// bytes of the record's _NullFlags field (empty when none).
FieldValue DecodeField(const FieldRecord& f, unsigned char version, std::string_view raw, const NullBits& bits,
                       std::string_view nullFlags, const DecodeRules& rules);

/// The one-byte code page a table's language-driver byte names, or nothing
/// when the byte names none (or one of several bytes a character).
const char* CodePageOfDriver(unsigned char driver);

}  // namespace vexo
