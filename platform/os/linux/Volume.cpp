// Volume serial numbers on Linux: the volume that holds the system directory, and its serial.
#include "platform/os/Volume.h"

#include "platform/os/System.h"

#include "platform/formats/Mounts.h"
#include "platform/os/linux/BoundedRead.h"
#include "platform/os/linux/UniqueFd.h"
#include "platform/os/linux/FileSystemRules.h"
#include "platform/os/linux/SerialReaders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace tavrel::platform {
namespace {

// A mount table is a few kilobytes; a container host with thousands of mounts stays far below.
constexpr std::size_t kMaxMountInfo = 8 * 1024 * 1024;

std::string ReadMountInfo() {
  const UniqueFd fd(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return {};
  // A read that fails leaves the mounts read before it, as a table cut at the limit does.
  return ReadAll(fd, kMaxMountInfo).bytes;
}

}  // namespace

// There is no Windows directory: "/" stands in for it, and a set windir names a directory
// (say, where a Windows partition is mounted) whose volume is then used.
std::string SystemVolumeRoot(const std::string& windir) {
  return windir.empty() ? "/" : windir;
}

VolumeDetails DescribeVolume(const std::string& root) {
  VolumeDetails details;
  details.volume = TextFromSystem(root);
  if (!root.empty() && root.front() != '/') {
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(root, ignored);
    if (!ignored) details.resolvedFolder = TextFromSystem(absolute.lexically_normal().string());
  }
  std::error_code error;
  const std::string path = std::filesystem::canonical(root, error).string();
  if (error || path.empty()) {
    const int code = error.value();
    // ENOTDIR: a file stands where the path needs a folder, so the folder is not there either.
    details.problem = code == ENOENT || code == ENOTDIR || !error ? FolderProblem::kMissing
                      : code == EACCES || code == EPERM           ? FolderProblem::kDenied
                                                                  : FolderProblem::kOther;
    if (details.problem == FolderProblem::kOther)
      details.problemText = TextFromSystem(error.message());
    return details;
  }
  // Matched by path, not by st_dev: a btrfs subvolume's st_dev belongs to no block device.
  auto mount = MountHolding(ParseMountInfo(ReadMountInfo()), path);
  if (!mount) {
    // A chroot's table lists no mount above its root (or there is no /proc to read it from):
    // the folder's file system is then what statfs says of the folder itself, read by the same
    // rules, with the folder standing in for its mount point.
    const auto folder = FileSystemOfFolder(path);
    if (!folder) {
      details.problem = FolderProblem::kNoMount;
      return details;
    }
    mount =
        MountEntry{folder->major, folder->minor, path, FileSystemTypeFromMagic(folder->magic), {}};
    details.withoutMountEntry = true;
  }
  const VolumeReading reading = ReadMountedVolume(*mount, path);
  details.volume = TextFromSystem(mount->mountPoint);
  details.fileSystem = TextFromSystem(mount->fsType);
  details.serial = reading.serial;
  details.method = TextFromSystem(reading.method);
  details.whyNot = TextFromSystem(reading.whyNot);
  return details;
}

std::uint32_t VolumeSerial(const std::string& root) {
  return DescribeVolume(root).serial;
}

}  // namespace tavrel::platform
