/*
 * Reads the records of an xBase table one after another and decodes the raw bytes of a field into
 * a typed value with a text form. RowReader settles how many records can be read and hands out one
 * at a time. NullFlagBits works out once per table which bits belong to which field, and
 * DecodeField takes those bits with the field's bytes and picks a decoder by type letter. Bad
 * field bytes do not throw: the value carries a problem text instead, and a missing value is a
 * default FieldValue.
 */
#include "formats/rows.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace vexo {

namespace {

bool IsVisualFoxPro(unsigned char version) { return version >= 0x30 && version <= 0x32; }
/// dBASE 7 keeps its integers and doubles big-endian, in a form that sorts.
bool IsDbase7(unsigned char version) { return (version & 0x07) == 0x04; }

// Needs at least n bytes in `raw` and n of 8 or less. It runs from the last byte down, so 34 12
// gives 0x1234.
uint64_t Little(std::string_view raw, size_t n) {
  uint64_t v = 0;
  for (size_t i = n; i-- > 0;) v = v << 8 | static_cast<unsigned char>(raw[i]);
  return v;
}

// The same precondition as Little, with the first byte the highest: 12 34 gives 0x1234.
uint64_t Big(std::string_view raw, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(raw[i]);
  return v;
}

// An empty view counts as blank too.
bool Blank(std::string_view raw) {
  for (char c : raw) {
    if (c != ' ' && c != '\0') return false;
  }
  return true;
}

// The result points into the caller's bytes and lives no longer than they do. NULs go as well as
// blanks, at both ends.
std::string_view TrimmedView(std::string_view raw) {
  size_t b = 0, e = raw.size();
  while (b < e && (raw[b] == ' ' || raw[b] == '\0')) ++b;
  while (e > b && (raw[e - 1] == ' ' || raw[e - 1] == '\0')) --e;
  return raw.substr(b, e - b);
}

std::string Trimmed(std::string_view raw) { return std::string(TrimmedView(raw)); }

/// A shown form of a field's bytes for a problem: printable ASCII as it is,
/// every other byte as \xNN, at most 24 bytes.
std::string Shown(std::string_view raw) {
  std::string s = "\"";
  for (size_t i = 0; i < raw.size() && i < 24; ++i) {
    auto b = static_cast<unsigned char>(raw[i]);
    // The quote and the backslash are escaped too, so the quoted form stays unambiguous.
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      s += static_cast<char>(b);
    } else {
      char hex[8];
      (void)std::snprintf(hex, sizeof hex, "\\x%02X", b);
      s += hex;
    }
  }
  if (raw.size() > 24) s += "...";
  return s + "\"";
}

// The kind keeps its default, so callers have to look at `problem` to tell a bad value from a
// missing one.
FieldValue Problem(std::string why) {
  FieldValue v;
  v.problem = std::move(why);
  return v;
}

/// A decimal number as xBase writes it in a field: blanks around, a sign,
/// digits with one point (an F field may add an exponent).  Its exact text
/// without the blanks, a '+' or leading zeros.
FieldValue DecimalText(std::string_view raw, const FieldRecord& f) {
  // Parses by hand and keeps the digits as text, so a wide N value loses no precision in a double.
  // "-007.50" becomes "-7.50", ".5" becomes "0.5" and "-0.00" becomes "0.00".
  std::string_view t = TrimmedView(raw);
  if (t.empty()) return FieldValue{};
  size_t i = 0;
  bool negative = false;
  if (t[i] == '-' || t[i] == '+') negative = t[i++] == '-';
  size_t wholeAt = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  std::string_view whole = t.substr(wholeAt, i - wholeAt);
  std::string_view fraction;
  if (i < t.size() && t[i] == '.') {
    size_t at = ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    fraction = t.substr(at, i - at);
  }
  std::string_view exponent;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E') && f.type == 'F') {
    size_t at = i++;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    size_t digits = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    // An exponent without digits must fail: npos can't equal the size, so the check below rejects
    // it.
    if (i == digits) i = std::string_view::npos;
    exponent = t.substr(at, i - at);
  }
  // Anything left over is an error, which also catches an exponent in an N field. A lone sign or
  // point has no digits and fails as well.
  if (i != t.size() || (whole.empty() && fraction.empty())) return Problem(Shown(raw) + " is no number");
  size_t lead = whole.find_first_not_of('0');
  whole = lead == std::string_view::npos ? std::string_view("0") : whole.substr(lead);
  if (std::optional<NumericColumn> column = NumericColumnOf(f); column && exponent.empty()) {
    size_t wholeDigits = whole == "0" ? 0 : whole.size();
    // With width 5 and 2 decimals, at most 3 whole and 2 fraction digits fit. NumericColumnOf
    // refuses decimals not below the width, so the unsigned subtraction can't wrap.
    if (wholeDigits > column->precision - column->scale || fraction.size() > column->scale) {
      return Problem(Shown(raw) + " does not fit the column");
    }
  }
  bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string_view::npos;
  if (f.type == 'F') {
    // The column is a double: the value must be one.
    errno = 0;
    double d = std::strtod(std::string(t).c_str(), nullptr);
    if (errno == ERANGE || !std::isfinite(d)) return Problem(Shown(raw) + " is out of a double's range");
  }
  FieldValue v;
  v.kind = ValueKind::Number;
  v.text.reserve(whole.size() + fraction.size() + 2 + exponent.size());
  // A zero drops its minus sign, so "-0" and "0" give the same text.
  if (negative && !zero) v.text += '-';
  v.text += whole;
  if (!fraction.empty()) {
    v.text += '.';
    v.text += fraction;
  }
  if (!exponent.empty()) {
    v.text += 'e';
    v.text += exponent.substr(1);
  }
  return v;
}

/// `value` (0 or more) in `width` digits at least.
std::string Digits(long value, int width) {
  char text[24];
  int n = std::snprintf(text, sizeof text, "%0*ld", width, value);
  // snprintf returns the length it wanted to write, so the size is capped to what the buffer
  // holds.
  return std::string(text, n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof text - 1));
}

bool LeapYear(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool RealDate(long y, long m, long d) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  // February gets its 29th day from the leap year term: 2000 has one, 1900 has none.
  return d <= kDays[m - 1] + (m == 2 && LeapYear(y) ? 1 : 0);
}

// Blank fields and eight zeros are missing dates, not errors. "20240229" gives "2024-02-29", while
// "20230229" is a problem.
FieldValue DateText(std::string_view raw) {
  if (Blank(raw) || raw == "00000000") return FieldValue{};
  if (raw.size() != 8) return Problem(Shown(raw) + " is no date");
  for (char c : raw) {
    if (c < '0' || c > '9') return Problem(Shown(raw) + " is no date");
  }
  // Relies on the loop above having let through digits alone.
  auto number = [&raw](size_t at, size_t n) {
    long value = 0;
    for (size_t k = at; k < at + n; ++k) value = value * 10 + (raw[k] - '0');
    return value;
  };
  if (!RealDate(number(0, 4), number(4, 2), number(6, 2))) return Problem(Shown(raw) + " is no date of the calendar");
  FieldValue v;
  v.kind = ValueKind::Date;
  v.text.reserve(10);
  v.text.append(raw.substr(0, 4)).append(1, '-').append(raw.substr(4, 2)).append(1, '-').append(raw.substr(6, 2));
  return v;
}

/// A Visual FoxPro date and time: the Julian day number and the
/// milliseconds since midnight.
FieldValue DateTime(std::string_view raw) {
  // The caller has checked for 8 bytes; both halves are signed, so negative values reach the range
  // check below.
  auto day = static_cast<long>(static_cast<int32_t>(Little(raw, 4)));
  auto ms = static_cast<long>(static_cast<int32_t>(Little(raw.substr(4), 4)));
  if ((day == 0 && ms == 0) || Blank(raw)) return FieldValue{};
  // 0001-01-01 and 9999-12-31.
  if (day < 1721426 || day > 5373484 || ms < 0 || ms >= 86400000) return Problem(Shown(raw) + " is no date and time");
  // The Julian day to the Gregorian calendar.
  long a = day + 32044;
  // Years are counted from 1 March here, which puts the leap day last; b is centuries, d years and
  // m months from March. Day 2451545 gives a = 2483589, b = 67, c = 36465, d = 99, e = 306 and m =
  // 10. That yields day 1, month 10 + 3 - 12 = 1 and year 6700 + 99 - 4800 + 1 = 2000. The
  // divisions must stay integer divisions in this order.
  long b = (4 * a + 3) / 146097;
  long c = a - 146097 * b / 4;
  long d = (4 * c + 3) / 1461;
  long e = c - 1461 * d / 4;
  long m = (5 * e + 2) / 153;
  long dayOfMonth = e - (153 * m + 2) / 5 + 1;
  long month = m + 3 - 12 * (m / 10);
  long year = 100 * b + d - 4800 + m / 10;
  FieldValue v;
  v.kind = ValueKind::Timestamp;
  v.text = Digits(year, 4) + "-" + Digits(month, 2) + "-" + Digits(dayOfMonth, 2) + " " + Digits(ms / 3600000, 2) +
           ":" + Digits(ms / 60000 % 60, 2) + ":" + Digits(ms / 1000 % 60, 2) + "." + Digits(ms % 1000, 3);
  return v;
}

FieldValue Integer(int64_t n) {
  FieldValue v;
  v.kind = ValueKind::Number;
  v.text = std::to_string(n);
  return v;
}

// `raw` serves the problem text alone. Infinities and NaN are refused because they have no decimal
// form.
FieldValue Double(double d, std::string_view raw) {
  if (!std::isfinite(d)) return Problem(Shown(raw) + " is no finite number");
  char text[40];
  // The shortest form that reads back as the same double.
  for (int digits = 15; digits <= 17; ++digits) {
    (void)std::snprintf(text, sizeof text, "%.*g", digits, d);
    // 0.1 already reads back at 15 digits; 0.1 + 0.2 needs all 17, which is enough for every
    // double.
    if (std::strtod(text, nullptr) == d) break;
  }
  FieldValue v;
  v.kind = ValueKind::Number;
  v.text = text;
  if (v.text == "-0") v.text = "0";
  return v;
}

double AsDouble(uint64_t bits) {
  double d;
  // Copying the bytes reinterprets them without breaking the aliasing rules, as a pointer cast
  // would.
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

/// Visual FoxPro's currency: a 64-bit integer of ten-thousandths.
FieldValue Currency(std::string_view raw) {
  auto n = static_cast<int64_t>(Little(raw, 8));
  bool negative = n < 0;
  // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose positive
  // counterpart does not fit in int64_t.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  std::string fraction = std::to_string(magnitude % 10000);
  // Pads to four digits: -5 has magnitude 5 and becomes "-0.0005", not "-0.5".
  fraction.insert(0, 4 - fraction.size(), '0');
  FieldValue v;
  v.kind = ValueKind::Number;
  v.text = (negative ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction;
  return v;
}

// The field's width, not the version, picks the form: 4 bytes are binary, any other width is
// digits with blanks around.
FieldValue MemoPointer(std::string_view raw) {
  FieldValue v;
  if (raw.size() == 4) {  // Visual FoxPro: a binary block number
    v.block = Little(raw, 4);
  } else {
    std::string_view t = TrimmedView(raw);
    if (t.empty()) return v;
    // Ten digits at most keep the sum below far from overflowing 64 bits.
    if (t.size() > 10) return Problem(Shown(raw) + " is no memo block number");
    for (char c : t) {
      if (c < '0' || c > '9') return Problem(Shown(raw) + " is no memo block number");
      v.block = v.block * 10 + static_cast<uint64_t>(c - '0');
    }
  }
  // Block 0, whether binary or written as zeros, means there is no memo, and the default value is
  // returned.
  if (v.block == 0) return v;  // no memo
  v.kind = ValueKind::Memo;
  return v;
}

bool Bit(std::string_view flags, int bit) {
  // A negative number stands for no bit, and a bit past the flag bytes reads as clear, so callers
  // can pass either without a check.
  if (bit < 0 || static_cast<size_t>(bit / 8) >= flags.size()) return false;
  return (static_cast<unsigned char>(flags[static_cast<size_t>(bit / 8)]) >> (bit % 8) & 1) != 0;
}

}  // namespace

// The file's size limits the header's promise: the smaller count is read and a difference is
// noted. With a header of 97 bytes, records of 20 and a file of 498 bytes, 401 / 20 gives 20 whole
// records and leaves one byte.
RowReader::RowReader(InputFile& in, const DatabaseRecord& table) : in_(in) {
  uint64_t size = in.Size();
  unsigned long whole = 0;
  if (table.recordLength > 0 && size > table.headerLength) {
    whole = static_cast<unsigned long>((size - table.headerLength) / table.recordLength);
  }
  count_ = std::min(whole, table.records);
  if (table.recordLength == 0) {
    if (table.records > 0) problems_.push_back("the record length is 0: no record is read");
    count_ = 0;
  } else if (whole < table.records) {
    problems_.push_back("the header promises " + std::to_string(table.records) + " records; the file holds " +
                        std::to_string(whole) + " whole ones");
  } else if (whole > table.records) {
    // Widened to 64 bits before multiplying, as the product may exceed 32 bits.
    uint64_t rest = size - table.headerLength - uint64_t{table.records} * table.recordLength;
    // One end-of-file byte after the records is the rule.
    if (rest > 1) {
      problems_.push_back("the file holds " + std::to_string(whole) + " whole records; the header says " +
                          std::to_string(table.records) + ", which is read");
    }
  }
  buffer_.resize(table.recordLength);
  // Next reads on from the current position, so nothing else may move it between calls.
  in_.Seek(table.headerLength);
}

bool RowReader::Next(std::string_view& record) {
  if (number_ >= count_) return false;
  if (in_.Read(buffer_.data(), buffer_.size()) != buffer_.size()) {
    problems_.push_back("the file could not be read after record " + std::to_string(number_));
    // Lowering the count makes later calls return false at once, so the problem is noted once.
    count_ = number_;
    return false;
  }
  ++number_;
  // The view points into the shared buffer: the next call overwrites it, so callers copy what they
  // want to keep.
  record = buffer_;
  return true;
}

// Bits are handed out in field order, so one skipped field would shift all that follow.
// `flagsField` receives the index of the last field of type '0', or -1, even for tables that get
// no bits.
std::vector<NullBits> NullFlagBits(const DatabaseRecord& table, int& flagsField) {
  std::vector<NullBits> bits(table.fields.size());
  flagsField = -1;
  for (size_t i = 0; i < table.fields.size(); ++i) {
    if (table.fields[i].type == '0') flagsField = static_cast<int>(i);
  }
  if (flagsField < 0 || !IsVisualFoxPro(table.version)) return bits;
  int next = 0;
  for (size_t i = 0; i < table.fields.size(); ++i) {
    const FieldRecord& f = table.fields[i];
    if (f.type == '0') continue;
    // The length bit comes before the null bit of the same field. A nullable C followed by a
    // nullable V gives the C null bit 0, and the V length bit 1 and null bit 2.
    if (f.type == 'V' || f.type == 'Q') bits[i].length = next++;
    if ((f.flags & 0x02) != 0) bits[i].null = next++;
  }
  return bits;
}

std::optional<NumericColumn> NumericColumnOf(const FieldRecord& f) {
  if (f.type != 'N') return std::nullopt;
  if (f.width == 0 || f.width > 1000 || (f.decimals > 0 && f.decimals >= f.width)) return std::nullopt;
  // The last member is true for whole numbers of up to 9 digits; 999999999 still fits a signed
  // 32-bit integer.
  NumericColumn c{f.width, f.decimals, f.decimals == 0 && f.width <= 9};
  return c;
}

FieldValue DecodeField(const FieldRecord& f, unsigned char version, std::string_view raw, const NullBits& bits,
                       std::string_view nullFlags, const DecodeRules& rules) {
  // The null bit wins over the bytes, which are not looked at, so leftovers in a null field cause
  // no problem.
  if (Bit(nullFlags, bits.null)) return FieldValue{};
  FieldValue v;
  switch (f.type) {
    case 'C': {
      // The text ends at its first NUL. find gives npos when there is none, and the minimum turns
      // that into the whole field.
      std::string_view text = raw.substr(0, std::min(raw.size(), raw.find('\0')));
      if (!rules.keepBlanks) {
        // Trailing blanks are padding and go; leading ones stay.
        size_t end = text.find_last_not_of(' ');
        text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
      }
      // Visual FoxPro marks a binary character field; elsewhere the byte is no flag.
      v.kind = IsVisualFoxPro(version) && (f.flags & 0x04) != 0 ? ValueKind::Bytes : ValueKind::Text;
      v.text = std::string(text);
      return v;
    }
    case 'V':
    case 'Q': {
      std::string_view text = raw;
      if (Bit(nullFlags, bits.length) && !raw.empty()) {
        // A set bit means the value is shorter than the field, and the last byte holds its length.
        // "abc" in a field of 10 ends with the byte 3; 10 or more would run into the length byte
        // itself. With the bit clear the whole field is the value.
        size_t length = static_cast<unsigned char>(raw.back());
        if (length >= raw.size()) return Problem("the length byte " + std::to_string(length) + " is past the field");
        text = raw.substr(0, length);
      }
      v.kind = f.type == 'Q' ? ValueKind::Bytes : ValueKind::Text;
      v.text = std::string(text);
      return v;
    }
    case 'N':
    case 'F': return DecimalText(raw, f);
    case 'D': return DateText(raw);
    case 'L': {
      char c = raw.empty() ? ' ' : raw[0];
      if (c == 'T' || c == 't' || c == 'Y' || c == 'y') v.logical = true;
      if (c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == 'F' || c == 'f' || c == 'N' || c == 'n') {
        v.kind = ValueKind::Logical;
        return v;
      }
      // These mark a logical field not filled in, which is a missing value and not an error.
      if (c == '?' || c == ' ' || c == '\0') return v;
      return Problem(Shown(raw) + " is no logical value");
    }
    case 'I':
    case '+':
      if (raw.size() != 4) return Problem("an integer field of " + std::to_string(raw.size()) + " bytes");
      // The stored sign bit is flipped so that the bytes sort in number order: 80 00 00 05 is 5
      // and 7F FF FF FF is -1.
      if (IsDbase7(version)) return Integer(static_cast<int32_t>(static_cast<uint32_t>(Big(raw, 4)) ^ 0x80000000u));
      return Integer(static_cast<int32_t>(static_cast<uint32_t>(Little(raw, 4))));
    case 'Y':
      if (raw.size() != 8) return Problem("a currency field of " + std::to_string(raw.size()) + " bytes");
      return Currency(raw);
    case 'T':
      if (raw.size() != 8) return Problem("a date and time field of " + std::to_string(raw.size()) + " bytes");
      return DateTime(raw);
    case 'O':
    case 'B':
      // In the other tables B is a memo type, so this test has to come before the check for 8
      // bytes.
      if (f.type == 'B' && !IsVisualFoxPro(version)) return MemoPointer(raw);
      if (raw.size() != 8) return Problem("a double field of " + std::to_string(raw.size()) + " bytes");
      if (f.type == 'O') {
        // Positive numbers have the sign bit set; negative ones are inverted.
        uint64_t bits8 = Big(raw, 8);
        // 1.0 is stored as BF F0 and zeros, and clearing the top bit gives 3F F0. -1.0 is stored
        // as 40 0F and FF bytes, and inverting all bits gives BF F0.
        bits8 = (bits8 >> 63) != 0 ? bits8 ^ (uint64_t{1} << 63) : ~bits8;
        return Double(AsDouble(bits8), raw);
      }
      return Double(AsDouble(Little(raw, 8)), raw);
    case 'M':
    case 'G':
    case 'P':
    case 'W': return MemoPointer(raw);
    case '@': return Problem("the values of dBASE 7 timestamps are not read");
    default: break;
  }
  // An unknown type: its bytes as text.
  v.kind = ValueKind::Text;
  // The null flags field, type '0', also ends up here when it is decoded like any other.
  v.text = Trimmed(raw);
  return v;
}

// Several bytes share a code page. Returns null for a byte not in the table, 0 among them, so
// callers have to test the result.
const char* CodePageOfDriver(unsigned char driver) {
  struct Driver {
    unsigned char byte;
    const char* codePage;
  };
  static const Driver kDrivers[] = {
      {0x01, "CP437"},  {0x02, "CP850"},  {0x03, "CP1252"}, {0x04, "MACINTOSH"}, {0x08, "CP865"},  {0x09, "CP437"},
      {0x0A, "CP850"},  {0x0B, "CP437"},  {0x0D, "CP437"},  {0x0E, "CP850"},     {0x0F, "CP437"},  {0x10, "CP850"},
      {0x11, "CP437"},  {0x12, "CP850"},  {0x14, "CP850"},  {0x15, "CP437"},     {0x16, "CP850"},  {0x17, "CP865"},
      {0x18, "CP437"},  {0x19, "CP437"},  {0x1A, "CP850"},  {0x1B, "CP437"},     {0x1C, "CP863"},  {0x1D, "CP850"},
      {0x1F, "CP852"},  {0x22, "CP852"},  {0x23, "CP852"},  {0x24, "CP860"},     {0x25, "CP850"},  {0x26, "CP866"},
      {0x37, "CP850"},  {0x40, "CP852"},  {0x57, "CP1252"}, {0x58, "CP1252"},    {0x59, "CP1252"}, {0x64, "CP852"},
      {0x65, "CP866"},  {0x66, "CP865"},  {0x67, "CP861"},  {0x6A, "CP737"},     {0x6B, "CP857"},  {0x6C, "CP863"},
      {0x7C, "CP874"},  {0x7D, "CP1255"}, {0x7E, "CP1256"}, {0xC8, "CP1250"},    {0xC9, "CP1251"}, {0xCA, "CP1254"},
      {0xCB, "CP1253"},
  };
  for (const Driver& d : kDrivers) {
    if (d.byte == driver) return d.codePage;
  }
  return nullptr;
}

}  // namespace vexo
