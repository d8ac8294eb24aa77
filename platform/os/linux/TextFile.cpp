// A bounded read of a small text file that other programs write.
#include "platform/os/linux/BoundedRead.h"
#include "platform/os/linux/TextFile.h"

#include "platform/os/linux/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <utility>

namespace tavrel::platform {

std::optional<std::string> ReadTextFile(const char* path, std::size_t limit) {
  // Non-blocking, so that opening a FIFO put in the file's place does not wait for a writer.
  const UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > limit) return std::nullopt;
  // The size is checked again while reading: the file may grow in between.
  ReadResult read = ReadAll(fd, limit);
  if (read.error || !read.whole) return std::nullopt;
  if (read.bytes.find('\0') != std::string::npos) return std::nullopt;  // binary, not text
  return std::move(read.bytes);
}

}  // namespace tavrel::platform
