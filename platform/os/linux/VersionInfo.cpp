// The version information of an executable file on Linux: the version section of an ELF file.
#include "platform/os/VersionInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tavrel::platform {
namespace {

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // The size of a regular file; absent for anything else.
  std::optional<std::uint64_t> Size() const {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
  }

  bool ReadAt(std::uint64_t offset, std::size_t size, void* out) const {
    auto* bytes = static_cast<char*>(out);
    while (size > 0) {
      const ssize_t got = ::pread(fd_, bytes, size, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      bytes += got;
      size -= static_cast<std::size_t>(got);
      offset += static_cast<std::uint64_t>(got);
    }
    return true;
  }

 private:
  int fd_;
};

std::optional<FileRange> VersionSection(const ReadOnlyFile& file) {
  const auto size = file.Size();
  if (!size) return std::nullopt;
  const auto section = FindElfSection([&](std::uint64_t offset, std::size_t length,
                                          void* out) { return file.ReadAt(offset, length, out); },
                                      *size, kVersionSectionName);
  if (!section || section->size == 0 || section->size > kMaxVersionBlockSize) return std::nullopt;
  return section;
}

}  // namespace

std::uint32_t FileVersionInfoSize(const std::string& path) {
  const ReadOnlyFile file(path);
  const auto section = VersionSection(file);
  return section ? static_cast<std::uint32_t>(section->size) : 0;
}

std::vector<std::uint8_t> FileVersionInfo(const std::string& path, std::uint32_t size) {
  std::vector<std::uint8_t> block(size, 0);
  const ReadOnlyFile file(path);
  if (const auto section = VersionSection(file)) {
    const std::size_t length = section->size < size ? section->size : size;
    // A failed read leaves zeros, as a failed GetFileVersionInfoA does.
    if (!file.ReadAt(section->offset, length, block.data()))
      std::fill(block.begin(), block.end(), 0);
  }
  return block;
}

std::optional<std::string> QueryVersionValue(std::vector<std::uint8_t>& block,
                                             const std::string& subBlock) {
  return ReadVersionValue(block, subBlock);
}

}  // namespace tavrel::platform
