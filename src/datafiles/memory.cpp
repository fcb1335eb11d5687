// The memory file listing: the variables a program saved, with their type,
// class and value.
#include "datafiles/memory.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "datafiles/datafiles.h"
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
constexpr int kPageLimit = 55;

bool IsMemoryType(int c) { return c == 'A' || c == 'C' || c == 'D' || c == 'L' || c == 'N'; }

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

/// The name without its trailing spaces, line feeds and control characters.
std::string TrimmedName(std::string name) {
  while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.pop_back();
  return name;
}

void PrintCharacterValue(RunContext& rc, InputFile& in, uint64_t valueAt, uint16_t length) {
  std::string text;
  if (length > kScreenFileLength) {
    text = "[** Possible screen file **]";
  } else if (length >= kTruncateFrom) {
    unsigned char buf[kTruncatedKeep];
    ReadZeroFilled(in, valueAt, buf, sizeof buf);
    text.assign(reinterpret_cast<const char*>(buf), strnlen(reinterpret_cast<const char*>(buf), sizeof buf));
    text += "[** memvar truncated **]";
  } else {
    unsigned char buf[kTruncateFrom];
    ReadZeroFilled(in, valueAt, buf, length);
    // The value as a line read gives it: up to its NUL, or through its first
    // line feed.
    for (size_t i = 0; i < length && buf[i] != 0; ++i) {
      text += static_cast<char>(buf[i]);
      if (buf[i] == '\n') break;
    }
  }
  if (int blanks = AllBlank(text); blanks > 0) {
    Printf(rc, "SPACE(%d)", blanks);
    return;
  }
  WrapLine(rc, text);
  std::string& wrapped = rc.LineBuffer;
  size_t lastEnd = wrapped.rfind('\n');
  if (lastEnd != std::string::npos) wrapped.replace(lastEnd, 1, "\"\n");
  Printf(rc, "\"%s", wrapped.c_str());
}

void PrintDateValue(RunContext& rc, double day) {
  std::string date = FormatDayNumber(day);
  std::string built;
  if (!date.empty()) built = Format("%s %s ", WeekdayName(day).c_str(), date.c_str());
  if (built.size() <= 5 || built.size() >= 50) {
    Emit(rc, "NULL DATE");
  } else {
    Emit(rc, built);
  }
}

}  // namespace

std::string FormatDayNumber(double j) {
  if (!DayInRange(j)) return {};
  double a = j;
  if (j >= 1721060) {
    double alpha = std::floor((j - 1867216 - 0.25) / 36524.25);
    a = j + 1 + alpha - std::floor(0.25 * alpha);
  }
  double b = a + 1524;
  double c = std::floor((b - 2439870 - 122.1) / 365.25 + 6680);
  double d = std::floor(0.25 * c) + 365 * c;
  double e = std::floor((b - d) / 30.6001);
  int day = static_cast<int>(b - d - std::floor(30.6001 * e));
  int month = static_cast<int>(e - 1);
  if (month > 12) month -= 12;
  int year = static_cast<int>(c - 4715);
  if (month > 2) --year;
  if (month < 1 || month > 12) return {};
  const char* era = "";
  if (year < 1000) era = year > 0 ? " A.D." : " B.C.";
  if (year <= 0) year = -year + 1;
  return Format("%2d %s %4d%s", day, kMonthNames[month - 1], year, era);
}

std::string WeekdayName(double j) {
  if (!DayInRange(j)) return {};
  return kDayNames[static_cast<int32_t>(j + 1) % 7];
}

void ListMemoryFile(RunContext& rc) {
  InputFile& in = *rc.input;
  int firstType = ByteAt(in, 11);
  if (firstType < 0 || !IsMemoryType(firstType & 0x7F)) {
    Printf(rc, "%s - Not a mem-file\n", rc.CurrentName.c_str());
    return;
  }
  // Files whose type letters are plain capitals may hold arrays.
  const bool plainLetters = IsMemoryType(firstType);
  int probe = ByteAt(in, 28);
  if (probe >= 0) probe &= 0x7F;
  if (probe == 'C' || probe == 'L' || probe == 'N') {
    Printf(rc, "%s - .mem file?%s\n", rc.CurrentName.c_str(), "");
    return;
  }

  PageState& page = rc.page;
  page.TextWidth = 55;
  page.WrapIndent = 23;
  uint64_t position = 0;
  CurrentArray array;
  PrintMemoryTitle(rc);
  for (;;) {
    ++page.LineCount;
    if (rc.ToPrinter && page.LineCount > kPageLimit) {
      Emit(rc, "\f\n");
      PrintMemoryTitle(rc);
    }
    unsigned char head[kHeadSize];
    ReadZeroFilled(in, position, head, sizeof head);
    const int type = head[11] & 0x7F;
    std::string name = RecordName(head);
    // An array record starts a new array; it is never an element itself.
    if (plainLetters && array.exists && type != 'A' && name == array.name) {
      if (array.columns == 0) {
        name = Format("  (%d)", array.row);
        ++array.row;
      } else {
        name = Format("  (%d,%d)", array.row, array.column);
        if (array.column >= array.columns) {
          array.column = 1;
          ++array.row;
        } else {
          ++array.column;
        }
      }
    }
    Printf(rc, "%-12s ", name.c_str());
    const std::string typeText = IsMemoryType(type) ? std::string(1, static_cast<char>(type)) : "?";
    Printf(rc, "%s   %s  ", typeText.c_str(), head[18] == 0 ? "PUB" : "PRV");

    const uint64_t valueAt = position + kHeadSize;
    unsigned char value[8];
    switch (type) {
      case 'A': {
        ReadZeroFilled(in, valueAt, value, 4);
        int rows = value[0];
        int columns = value[2];
        array.exists = true;
        array.name = TrimmedName(RecordName(head));
        array.columns = columns;
        array.row = 1;
        array.column = 1;
        Printf(rc, "Aray dimension %s", array.name.c_str());
        if (columns != 0) {
          Printf(rc, "(%d,%d)", rows, columns);
        } else {
          Printf(rc, "(%d)", rows);
        }
        position += 36;
        break;
      }
      case 'C': {
        uint16_t length = static_cast<uint16_t>(head[16] | (head[17] << 8));
        PrintCharacterValue(rc, in, valueAt, length);
        position += kHeadSize + length;
        break;
      }
      case 'N': {
        ReadZeroFilled(in, valueAt, value, 8);
        std::string number = Format("%.*f", static_cast<int>(head[17]), DoubleAt(value));
        Emit(rc, number.size() >= 50 ? std::string("NULL") : number);
        position += 40;
        break;
      }
      case 'D':
        ReadZeroFilled(in, valueAt, value, 8);
        PrintDateValue(rc, DoubleAt(value));
        position += 40;
        break;
      case 'L':
        ReadZeroFilled(in, valueAt, value, 1);
        Emit(rc, value[0] != 0 ? ".T." : ".F.");
        position += 33;
        break;
      default:
        // A record of no known type has no known length: nothing after it
        // can be found.
        Emit(rc, "[** unknown type, end of listing **]\n");
        if (rc.ToPrinter) Emit(rc, "\f\n");
        return;
    }
    Emit(rc, "\n");
    int next = ByteAt(in, position);
    if (next < 0 || next == kEndOfFile) break;
  }
  if (rc.ToPrinter) Emit(rc, "\f\n");
}

}  // namespace vexo
