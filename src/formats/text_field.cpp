/*
 * Reads a text with one positioned read, then cuts it at its first NUL.
 */
#include "formats/text_field.h"

#include <cstring>
#include <vector>

namespace vexo {

std::string ReadTextField(InputFile& in, uint64_t offset, size_t room) {
  // Without this, room - 1 would wrap round to a huge size.
  if (room == 0) return {};
  std::vector<char> buf(room - 1);
  size_t got = in.ReadAt(offset, buf.data(), buf.size());
  const char* nul = static_cast<const char*>(std::memchr(buf.data(), 0, got));
  return std::string(buf.data(), nul ? static_cast<size_t>(nul - buf.data()) : got);
}

}  // namespace vexo
