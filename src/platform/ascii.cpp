#include "platform/ascii.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexo {

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpperChar(c);
  return r;
}

std::string LowerAscii(std::string_view s) {
  std::string r(s);
  LowerAsciiInPlace(r.data(), r.size());
  return r;
}

void LowerAsciiInPlace(char* text, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  // Moved so that A to Z are the 26 smallest signed bytes, compared, and
  // 32 added where they are.
  const __m128i shift = _mm_set1_epi8(static_cast<char>('A' + 128));
  const __m128i below = _mm_set1_epi8(static_cast<char>(-128 + 26));
  const __m128i gap = _mm_set1_epi8(32);
  auto lower16 = [&](size_t at) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    __m128i upper = _mm_cmplt_epi8(_mm_sub_epi8(v, shift), below);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + at), _mm_add_epi8(v, _mm_and_si128(upper, gap)));
  };
  if (n >= 16) {
    for (; i + 16 <= n; i += 16) lower16(i);
    // The last sixteen bytes once more: lowering is the same done twice.
    if (i < n) lower16(n - 16);
    return;
  }
#endif
  for (; i < n; ++i) text[i] = LowerChar(text[i]);
}

}  // namespace vexo
