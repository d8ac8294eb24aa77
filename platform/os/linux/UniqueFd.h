// An owned POSIX file descriptor, closed when it goes out of scope, and the bounded ReadAll.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <utility>

namespace tavrel::platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
};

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
