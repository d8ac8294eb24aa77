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
#include <optional>
#include <string>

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

namespace {

// The folder a root names, and the mount that holds it or why there is none.
struct Located {
  std::string path;  // the folder, canonical
  std::optional<MountEntry> mount;
  bool withoutMountEntry = false;  // the mount stands for what statfs says of the folder
  FolderProblem problem = FolderProblem::kNone;
  std::string problemText;  // for kOther, in the system's words
};

Located Locate(const std::string& root) {
  Located found;
  std::error_code error;
  found.path = std::filesystem::canonical(root, error).string();
  if (error || found.path.empty()) {
    const int code = error.value();
    // ENOTDIR: a file stands where the path needs a folder, so the folder is not there either.
    found.problem = code == ENOENT || code == ENOTDIR || !error ? FolderProblem::kMissing
                    : code == EACCES || code == EPERM           ? FolderProblem::kDenied
                                                                : FolderProblem::kOther;
    if (found.problem == FolderProblem::kOther) found.problemText = error.message();
    return found;
  }
  // Matched by path, not by st_dev: a btrfs subvolume's st_dev belongs to no block device.
  found.mount = MountHolding(ParseMountInfo(ReadMountInfo()), found.path);
  if (found.mount) return found;
  // A chroot's table lists no mount above its root (or there is no /proc to read it from): the
  // folder's file system is then what statfs says of the folder itself, read by the same rules,
  // with the folder standing in for its mount point.
  const auto folder = FileSystemOfFolder(found.path);
  if (!folder) {
    found.problem = FolderProblem::kNoMount;
    return found;
  }
  found.mount = MountEntry{
      folder->major, folder->minor, found.path, FileSystemTypeFromMagic(folder->magic), {}};
  found.withoutMountEntry = true;
  return found;
}

}  // namespace

VolumeDetails DescribeVolume(const std::string& root) {
  VolumeDetails details;
  details.volume = TextFromSystem(root);
  if (!root.empty() && root.front() != '/') {
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(root, ignored);
    if (!ignored) details.resolvedFolder = TextFromSystem(absolute.lexically_normal().string());
  }
  const Located found = Locate(root);
  if (!found.mount) {
    details.problem = found.problem;
    details.problemText = TextFromSystem(found.problemText);
    return details;
  }
  const VolumeReading reading = ReadMountedVolume(*found.mount, found.path);
  details.volume = TextFromSystem(found.mount->mountPoint);
  details.fileSystem = TextFromSystem(found.mount->fsType);
  details.withoutMountEntry = found.withoutMountEntry;
  details.serial = reading.serial;
  details.method = TextFromSystem(reading.method);
  details.whyNot = TextFromSystem(reading.whyNot);
  return details;
}

// Only the serial: none of the description's text is made.
std::uint32_t VolumeSerial(const std::string& root) {
  const Located found = Locate(root);
  return found.mount ? ReadMountedVolume(*found.mount, found.path).serial : 0;
}

}  // namespace tavrel::platform
