// Reading a file to its end within a bound, so that a huge or endless file cannot take all the
// memory.
#pragma once

#include "platform/os/linux/UniqueFd.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>

namespace tavrel::platform {

// What ReadAll got: the bytes, at most its limit; whether they are all there was (the end of the
// file came within the limit); and the errno of a read that failed, 0 when none did, in which
// case `bytes` holds what came before it.
struct ReadResult {
  std::string bytes;
  bool whole = false;
  int error = 0;
};

// Reads from the descriptor's position to the end of the file, but no more than `limit` bytes,
// so that a huge or endless file (a device, a file still growing) cannot take all the memory.
// A read interrupted by a signal is tried again and a short one continued.
inline ReadResult ReadAll(const UniqueFd& fd, std::size_t limit) {
  constexpr std::size_t kChunk = 16 * 1024;
  if (limit == std::string::npos) --limit;  // room for the byte that looks past the limit
  ReadResult result;
  std::string& bytes = result.bytes;
  for (;;) {
    // One byte past the limit tells a file of exactly `limit` bytes from a longer one.
    const std::size_t filled = bytes.size();
    const std::size_t room = std::min(kChunk, limit + 1 - filled);
    bytes.resize(filled + room);
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, room);
    const int error = errno;
    bytes.resize(filled + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got < 0 && error == EINTR) continue;
    if (got < 0) {
      result.error = error;
      return result;
    }
    if (got == 0) {
      result.whole = true;
      return result;
    }
    if (bytes.size() > limit) {
      bytes.resize(limit);
      return result;
    }
  }
}

}  // namespace tavrel::platform
