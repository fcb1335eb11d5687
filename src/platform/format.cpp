#include "platform/format.h"

#include <cstdio>

namespace vexo {

std::string VFormat(const char* fmt, va_list ap) {
  char small[256];
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  std::string out;
  if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
    out.assign(small, static_cast<size_t>(n));
  } else if (n >= 0) {
    out.resize(static_cast<size_t>(n) + 1);
    // The room was measured by the first call: the text fits whole.
    (void)std::vsnprintf(out.data(), out.size(), fmt, copy);
    out.resize(static_cast<size_t>(n));
  }
  va_end(copy);
  return out;
}

std::string Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string out = VFormat(fmt, ap);
  va_end(ap);
  return out;
}

void AppendDecimal(std::string& out, long long n, int width) {
  char digits[24];
  size_t k = 0;
  bool negative = n < 0;
  // Through unsigned arithmetic, so that the smallest value has a magnitude.
  unsigned long long m = negative ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  do {
    digits[k++] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m > 0);
  if (negative) digits[k++] = '-';
  if (width > 0 && k < static_cast<size_t>(width)) out.append(static_cast<size_t>(width) - k, ' ');
  for (size_t i = k; i-- > 0;) out += digits[i];
}

}  // namespace vexo
