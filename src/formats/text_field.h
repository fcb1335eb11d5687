// NUL-terminated texts inside the binary data files.
#pragma once
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace vexo {

/// The text at `offset` up to its NUL, read into a buffer of `room`
/// characters that holds the NUL too: at most room - 1 characters.  The text
/// also ends where the file ends; nothing beyond it is read.
std::string ReadTextField(InputFile& in, uint64_t offset, size_t room);

}  // namespace vexo
