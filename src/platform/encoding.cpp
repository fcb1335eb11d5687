#include "platform/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace vexo {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsUtf8Name(const std::string& name) {
  std::string n;
  for (char c : name) {
    if (c != '-' && c != '_') n += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return n == "UTF8";
}

/// The length of the valid UTF-8 sequence at the start of `s`, 0 if none.
size_t Utf8Sequence(std::string_view s) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b = byte(0);
  size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || n > s.size()) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  // Overlong forms, surrogates and code points past U+10FFFF are not valid.
  if (n == 2 && b < 0xC2) return 0;
  if (n == 3 && b == 0xE0 && byte(1) < 0xA0) return 0;
  if (n == 3 && b == 0xED && byte(1) >= 0xA0) return 0;
  if (n == 4 && b == 0xF0 && byte(1) < 0x90) return 0;
  if (n == 4 && (b > 0xF4 || (b == 0xF4 && byte(1) >= 0x90))) return 0;
  return n;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    size_t n = Utf8Sequence(text);
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

std::optional<CodePage> CodePage::Named(const std::string& name, std::string* why) {
  auto refuse = [&](const char* reason) -> std::optional<CodePage> {
    if (why) *why = reason;
    return std::nullopt;
  };
  CodePage page;
  page.name_ = name;
  if (IsUtf8Name(name)) {
    page.utf8_ = true;
    return page;
  }
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  // iconv_open answers (iconv_t) -1 on failure: the interface's own value.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (cd == reinterpret_cast<iconv_t>(-1)) return refuse("iconv does not know it");
  std::unique_ptr<void, int (*)(iconv_t)> owner(cd, iconv_close);
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char out[8];
    char* inp = &in;
    char* outp = out;
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    if (done == static_cast<size_t>(-1) && errno == EINVAL) {
      // A byte that only begins a character: a code page of several bytes a
      // character, whose texts would all turn into replacement characters.
      return refuse("its characters take more than one byte");
    }
    if (done == static_cast<size_t>(-1) || inLeft != 0) {
      page.table_[static_cast<size_t>(b)] = kReplacement;
    } else {
      page.table_[static_cast<size_t>(b)].assign(out, static_cast<size_t>(outp - out));
    }
  }
  // A one-byte code page keeps the letters of ASCII where they are.
  if (page.table_['A'] != "A" || page.table_['z'] != "z") return refuse("its characters take more than one byte");
  return page;
}

std::string CodePage::ToUtf8(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size());
  if (utf8_) {
    while (!bytes.empty()) {
      size_t n = Utf8Sequence(bytes);
      if (n == 0) {
        out += kReplacement;
        n = 1;
      } else {
        out.append(bytes.data(), n);
      }
      bytes.remove_prefix(n);
    }
    return out;
  }
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += table_[b];
    }
  }
  return out;
}

}  // namespace vexo
