// A bounded read of a small text file that other programs write.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tavrel::platform {

// The contents of `path` when it is a regular file of at most `limit` bytes with no zero byte;
// nothing for a missing or unreadable file, a directory, a device or FIFO, a larger file or a
// binary one.
std::optional<std::string> ReadTextFile(const char* path, std::size_t limit);

}  // namespace tavrel::platform
