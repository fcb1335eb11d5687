// The memory file's records read variable by variable, and the calendar
// dates of day numbers.
// The memory file listing: the variables a program saved, with their type,
// class and value.
#include "formats/memory.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "formats/records.h"
#include "platform/files.h"
#include "platform/format.h"
#include "source/lines.h"

namespace vexo {
namespace {

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

/// Day numbers for which the date steps stay within int: from -1 (the day
/// before 1 January 4713 B.C.) up to where J + 1 still fits.
bool DayInRange(double j) {
  return std::isfinite(j) && j >= -1.0 && j + 1.0 <= static_cast<double>(std::numeric_limits<int32_t>::max());
}

constexpr size_t kHeadSize = 32;
constexpr unsigned char kEndOfFile = 26;
constexpr uint16_t kScreenFileLength = 4000;
constexpr uint16_t kTruncateFrom = 256;
constexpr size_t kTruncatedKeep = 235;

/// `n` bytes at `offset`; bytes beyond the end of the file read as 0.
void ReadZeroFilled(InputFile& in, uint64_t offset, unsigned char* buf, size_t n) {
  std::memset(buf, 0, n);
  in.ReadAt(offset, buf, n);
}

/// The byte at `offset`, or -1 beyond the end of the file.
int ByteAt(InputFile& in, uint64_t offset) {
  unsigned char b = 0;
  return in.ReadAt(offset, &b, 1) == 1 ? b : -1;
}

double DoubleAt(const unsigned char* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double d;
  static_assert(sizeof d == sizeof bits);
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

/// The array whose elements may follow: its name, columns (0 for one
/// dimension) and the subscripts of the next element.
struct CurrentArray {
  bool exists = false;
  std::string name;
  int columns = 0;
  int row = 1;
  int column = 1;
};

/// The name column of a record: up to 10 bytes, ending at a NUL or a line feed.
std::string RecordName(const unsigned char* head) {
  std::string name;
  for (size_t i = 0; i < 10 && head[i] != 0 && head[i] != '\n'; ++i) name += static_cast<char>(head[i]);
  return name;
}

void ReadCharacterValue(InputFile& in, uint64_t valueAt, MemoryVariable& v) {
  if (v.length > kScreenFileLength) {
    v.screen = true;
  } else if (v.length >= kTruncateFrom) {
    unsigned char buf[kTruncatedKeep];
    ReadZeroFilled(in, valueAt, buf, sizeof buf);
    v.text.assign(reinterpret_cast<const char*>(buf), strnlen(reinterpret_cast<const char*>(buf), sizeof buf));
    v.truncated = true;
  } else {
    unsigned char buf[kTruncateFrom];
    ReadZeroFilled(in, valueAt, buf, v.length);
    // The value as a line read gives it: up to its NUL, or through its first
    // line feed.
    for (size_t i = 0; i < v.length && buf[i] != 0; ++i) {
      v.text += static_cast<char>(buf[i]);
      if (buf[i] == '\n') break;
    }
  }
}

/// The subscripts of the next element of the array, and the place of the
/// element after it: along the row, then on to the next row.
void PlaceElement(CurrentArray& array, MemoryVariable& v) {
  v.row = array.row;
  if (array.columns == 0) {
    ++array.row;
    return;
  }
  v.column = array.column;
  if (array.column >= array.columns) {
    array.column = 1;
    ++array.row;
  } else {
    ++array.column;
  }
}

/// The value of the record whose head (read into `head`) is at `position`,
/// into `v`; an array record becomes the current array.  Returns the length
/// of the whole record, 0 for a type of no known length.
uint64_t ReadValue(InputFile& in, uint64_t position, const unsigned char* head, MemoryVariable& v,
                   CurrentArray& array) {
  const uint64_t valueAt = position + kHeadSize;
  unsigned char value[8];
  switch (v.type) {
    case 'A':
      ReadZeroFilled(in, valueAt, value, 4);
      v.rows = value[0];
      v.columns = value[2];
      array = CurrentArray{true, TrimmedMemoryName(v.name), v.columns, 1, 1};
      return 36;
    case 'C':
      v.length = static_cast<uint16_t>(head[16] | (head[17] << 8));
      ReadCharacterValue(in, valueAt, v);
      return kHeadSize + v.length;
    case 'N':
      ReadZeroFilled(in, valueAt, value, 8);
      v.number = DoubleAt(value);
      v.decimals = head[17];
      return 40;
    case 'D':
      ReadZeroFilled(in, valueAt, value, 8);
      v.number = DoubleAt(value);
      return 40;
    case 'L':
      ReadZeroFilled(in, valueAt, value, 1);
      v.logical = value[0] != 0;
      return 33;
    default: return 0;
  }
}

}  // namespace

bool IsMemoryType(int c) { return c == 'A' || c == 'C' || c == 'D' || c == 'L' || c == 'N'; }

std::string TrimmedMemoryName(std::string name) {
  while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.pop_back();
  return name;
}

bool CalendarDate(double j, int& year, int& month, int& day) {
  if (!DayInRange(j)) return false;
  double a = j;
  if (j >= 1721060) {
    double alpha = std::floor((j - 1867216 - 0.25) / 36524.25);
    a = j + 1 + alpha - std::floor(0.25 * alpha);
  }
  double b = a + 1524;
  double c = std::floor((b - 2439870 - 122.1) / 365.25 + 6680);
  double d = std::floor(0.25 * c) + 365 * c;
  double e = std::floor((b - d) / 30.6001);
  day = static_cast<int>(b - d - std::floor(30.6001 * e));
  month = static_cast<int>(e - 1);
  if (month > 12) month -= 12;
  year = static_cast<int>(c - 4715);
  if (month > 2) --year;
  return month >= 1 && month <= 12;
}

std::string FormatDayNumber(double j) {
  int year = 0, month = 0, day = 0;
  if (!CalendarDate(j, year, month, day)) return {};
  const char* era = "";
  if (year < 1000) era = year > 0 ? " A.D." : " B.C.";
  if (year <= 0) year = -year + 1;
  return Format("%2d %s %4d%s", day, kMonthNames[month - 1], year, era);
}

std::string WeekdayName(double j) {
  if (!DayInRange(j)) return {};
  return kDayNames[static_cast<int32_t>(j + 1) % 7];
}

MemoryFileKind ReadMemoryFile(InputFile& in, const std::function<void(const MemoryVariable&)>& each) {
  int firstType = ByteAt(in, 11);
  if (firstType < 0 || !IsMemoryType(firstType & 0x7F)) return MemoryFileKind::NotMemory;
  // Files whose type letters are plain capitals may hold arrays.
  const bool plainLetters = IsMemoryType(firstType);
  int probe = ByteAt(in, 28);
  if (probe >= 0) probe &= 0x7F;
  if (probe == 'C' || probe == 'L' || probe == 'N') return MemoryFileKind::Doubtful;

  uint64_t position = 0;
  CurrentArray array;
  for (;;) {
    unsigned char head[kHeadSize];
    ReadZeroFilled(in, position, head, sizeof head);
    MemoryVariable v;
    v.type = static_cast<unsigned char>(head[11] & 0x7F);
    v.name = RecordName(head);
    v.isPublic = head[18] == 0;
    // An array record starts a new array; it is never an element itself.
    if (plainLetters && array.exists && v.type != 'A' && v.name == array.name) PlaceElement(array, v);
    uint64_t length = ReadValue(in, position, head, v, array);
    each(v);
    // A record of no known type has no known length: nothing after it can
    // be found.
    if (length == 0) return MemoryFileKind::Memory;
    position += length;
    int next = ByteAt(in, position);
    if (next < 0 || next == kEndOfFile) break;
  }
  return MemoryFileKind::Memory;
}

MemoryRecord ReadMemoryRecord(InputFile& in) {
  MemoryRecord r;
  r.kind = ReadMemoryFile(in, [&r](const MemoryVariable& v) { r.variables.push_back(v); });
  if (!r.variables.empty() && !IsMemoryType(r.variables.back().type)) {
    r.problems.push_back("a variable of an unknown type: nothing after it can be read");
  }
  return r;
}

std::string IsoDateText(int year, int month, int day) {
  auto digits = [](int n, size_t width) {
    std::string text = std::to_string(n);
    return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
  };
  return digits(year, 4) + "-" + digits(month, 2) + "-" + digits(day, 2);
}

}  // namespace vexo
