// Users' text into UTF-8: the application's code page (one byte a
// character, CP437 unless --encoding names another) through iconv, once
// for each of the 256 bytes.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vexo {

class CodePage {
 public:
  /// The code page iconv knows by `name`; nothing when iconv does not know
  /// it or it is not a one-byte code page (a byte that only begins a
  /// character: Shift-JIS, GBK, BIG5, EUC-JP, UTF-16...), and then `why`,
  /// when given, says which.  UTF-8 is taken as it is, with every byte that
  /// is not part of a valid sequence replaced.
  static std::optional<CodePage> Named(const std::string& name, std::string* why = nullptr);

  /// `bytes` in UTF-8; a byte the code page does not define becomes U+FFFD.
  std::string ToUtf8(std::string_view bytes) const;
  const std::string& name() const { return name_; }
  /// The texts are UTF-8 already (no one-byte code page).
  bool utf8() const { return utf8_; }

 private:
  std::string name_;
  bool utf8_ = false;
  std::array<std::string, 256> table_;
};

/// True when `text` is valid UTF-8 throughout.
bool IsValidUtf8(std::string_view text);

/// The code page of the run when --encoding names none.
inline constexpr const char* kDefaultCodePage = "CP437";

}  // namespace vexo
