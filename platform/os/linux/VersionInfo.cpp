// The version information of an executable file on Linux: the version section of an ELF file.
#include "platform/os/VersionInfo.h"

#include "platform/formats/Elf.h"
#include "platform/os/linux/BoundedRead.h"
#include "platform/os/linux/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tavrel::platform {
namespace {

// An executable opened for reading its version section, a piece at a time: the program's own
// file is megabytes, of which the version takes a few hundred bytes.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

  // The size of a regular file; absent for anything else.
  std::optional<std::uint64_t> Size() const {
    struct stat info {};
    if (!fd_ || ::fstat(fd_.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
  }

  bool ReadAt(std::uint64_t offset, std::size_t size, void* out) const {
    if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
        ::lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET) < 0)
      return false;
    const ReadResult read = ReadAll(fd_, size);
    if (read.error || read.bytes.size() != size) return false;
    std::memcpy(out, read.bytes.data(), size);
    return true;
  }

 private:
  UniqueFd fd_;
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
