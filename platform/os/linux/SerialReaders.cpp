// Reading volume serial numbers on Linux: driver queries, udev links and libblkid probing.
#include "platform/os/linux/SerialReaders.h"

#include "platform/formats/VolumeId.h"
#include "platform/os/linux/FileSystemRules.h"
#include "platform/os/linux/UniqueFd.h"

#include <blkid/blkid.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/btrfs.h>
#include <linux/fs.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>

#ifndef FS_IOC_GETFSUUID
// Linux 6.5 brought the call; older kernel headers lack it (and older kernels answer ENOTTY).
struct fsuuid2 {
  __u8 len;
  __u8 uuid[16];
};
#define FS_IOC_GETFSUUID _IOR(0x15, 0, struct fsuuid2)
#endif

namespace tavrel::platform {
namespace {

// libblkid's probing calls. The library is loaded the first time a volume is probed, the last
// resort of the serial's sources, rather than linked: linked, it would be loaded (and its symbols
// searched) at every start, for the command line and the window alike. It is found as the
// dynamic loader would find a linked library, by its name in the system's library folders.
struct Blkid {
  decltype(&::blkid_new_probe) newProbe = nullptr;
  decltype(&::blkid_free_probe) freeProbe = nullptr;
  decltype(&::blkid_probe_set_device) setDevice = nullptr;
  decltype(&::blkid_probe_enable_superblocks) enableSuperblocks = nullptr;
  decltype(&::blkid_probe_set_superblocks_flags) setSuperblocksFlags = nullptr;
  decltype(&::blkid_do_safeprobe) safeProbe = nullptr;
  decltype(&::blkid_probe_lookup_value) lookupValue = nullptr;
};

// The calls, or null when the library or one of them is missing. Loaded once and kept.
const Blkid* LoadBlkid() {
  static const std::optional<Blkid> blkid = []() -> std::optional<Blkid> {
    void* library = ::dlopen("libblkid.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) return std::nullopt;
    Blkid calls;
    const auto bind = [library](auto& function, const char* name) {
      function =
          reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
      return function != nullptr;
    };
    if (!bind(calls.newProbe, "blkid_new_probe") || !bind(calls.freeProbe, "blkid_free_probe") ||
        !bind(calls.setDevice, "blkid_probe_set_device") ||
        !bind(calls.enableSuperblocks, "blkid_probe_enable_superblocks") ||
        !bind(calls.setSuperblocksFlags, "blkid_probe_set_superblocks_flags") ||
        !bind(calls.safeProbe, "blkid_do_safeprobe") ||
        !bind(calls.lookupValue, "blkid_probe_lookup_value"))
      return std::nullopt;
    return calls;
  }();
  return blkid ? &*blkid : nullptr;
}

struct ProbeDeleter {
  const Blkid* blkid;
  void operator()(blkid_probe probe) const { blkid->freeProbe(probe); }
};
using ProbeHandle = std::unique_ptr<std::remove_pointer_t<blkid_probe>, ProbeDeleter>;

struct DirDeleter {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirDeleter>;

// No /dev/disk/by-uuid that udev makes comes near this many links; a bound keeps a
// pathological folder from holding the program up.
constexpr int kMaxLinks = 4096;

bool IsVolumeFileType(mode_t mode) {
  return S_ISREG(mode) || S_ISBLK(mode);
}

// A directory on the volume, for the ioctls: `path` itself, or the mount point when `path`
// is not a directory or cannot be read. O_NONBLOCK and O_DIRECTORY keep special files shut.
UniqueFd OpenDirectoryOnVolume(const std::string& path, const std::string& mountPoint) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
  UniqueFd fd(::open(path.c_str(), kFlags));
  if (!fd) fd = UniqueFd(::open(mountPoint.c_str(), kFlags));
  return fd;
}

// The two 32-bit words of statfs's f_fsid; glibc and the kernel lay them out as int[2].
std::optional<std::array<std::uint32_t, 2>> FileSystemId(const std::string& path) {
  struct statfs info {};
  if (::statfs(path.c_str(), &info) != 0) return std::nullopt;
  std::array<std::uint32_t, 2> words{};
  static_assert(sizeof(info.f_fsid) == sizeof(words));
  std::memcpy(words.data(), &info.f_fsid, sizeof(words));
  return words;
}

std::optional<std::uint32_t> SerialFromDriver(DriverQuery query, const std::string& path,
                                              const std::string& mountPoint) {
  switch (query) {
    case DriverQuery::kNone:
      return std::nullopt;
    case DriverQuery::kFsidLow: {
      const auto fsid = FileSystemId(path);
      if (!fsid) return std::nullopt;
      return (*fsid)[0];
    }
    case DriverQuery::kFsidFolded: {
      const auto fsid = FileSystemId(path);
      if (!fsid) return std::nullopt;
      return (*fsid)[0] ^ (*fsid)[1];
    }
    case DriverQuery::kFatVolumeId: {
      const UniqueFd fd = OpenDirectoryOnVolume(path, mountPoint);
      __u32 volumeId = 0;
      if (!fd || ::ioctl(fd.get(), FAT_IOCTL_GET_VOLUME_ID, &volumeId) != 0) return std::nullopt;
      return volumeId;
    }
    case DriverQuery::kBtrfsFsid: {
      // statfs's f_fsid on btrfs mixes in the subvolume (and on newer kernels the device), so
      // it differs between subvolumes of one file system; the file system UUID does not.
      const UniqueFd fd = OpenDirectoryOnVolume(path, mountPoint);
      btrfs_ioctl_fs_info_args info{};
      if (!fd || ::ioctl(fd.get(), BTRFS_IOC_FS_INFO, &info) != 0) return std::nullopt;
      std::array<std::uint8_t, 16> uuid{};
      std::copy(std::begin(info.fsid), std::begin(info.fsid) + uuid.size(), uuid.begin());
      return SerialFromUuidBytes(uuid);
    }
  }
  return std::nullopt;
}

// The block device the mount's source names, when it names one by path.
std::optional<dev_t> SourceDevice(const MountEntry& mount) {
  struct stat info {};
  if (mount.source.empty() || mount.source.front() != '/' ||
      ::stat(mount.source.c_str(), &info) != 0 || !S_ISBLK(info.st_mode))
    return std::nullopt;
  return info.st_rdev;
}

VolumeReading Read(std::uint32_t serial, std::string method) {
  return {serial, std::move(method), {}};
}

VolumeReading NotRead(std::string whyNot) {
  return {0, {}, std::move(whyNot)};
}

}  // namespace

std::optional<std::uint32_t> FileSystemUuidSerial(const std::string& path,
                                                  const std::string& mountPoint) {
  const UniqueFd fd = OpenDirectoryOnVolume(path, mountPoint);
  fsuuid2 answer{};
  if (!fd || ::ioctl(fd.get(), FS_IOC_GETFSUUID, &answer) != 0) return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  std::copy(std::begin(answer.uuid), std::end(answer.uuid), bytes.begin());
  return SerialFromFileSystemUuid(answer.len, bytes);
}

std::optional<FolderFileSystem> FileSystemOfFolder(const std::string& path) {
  struct statfs fileSystem {};
  struct stat status {};
  if (::statfs(path.c_str(), &fileSystem) != 0 || ::stat(path.c_str(), &status) != 0)
    return std::nullopt;
  // f_type is a signed word: a 32-bit one would stretch numbers with the top bit set (CIFS's).
  const auto magic =
      static_cast<std::make_unsigned_t<decltype(fileSystem.f_type)>>(fileSystem.f_type);
  return FolderFileSystem{magic, major(status.st_dev), minor(status.st_dev)};
}

VolumeReading ReadVolumeSource(const std::string& deviceOrImage) {
  const std::string device = "the device " + deviceOrImage;
  const auto failed = [&device](const char* what) {
    const int error = errno;
    return NotRead(device + " " + what + ": " + std::system_category().message(error));
  };
  // Look before opening: opening a tape or a terminal can have effects of its own.
  struct stat info {};
  if (deviceOrImage.empty()) return NotRead("no device is named");
  if (::stat(deviceOrImage.c_str(), &info) != 0) return failed("cannot be reached");
  if (!IsVolumeFileType(info.st_mode)) return NotRead(device + " is no block device or file");
  const UniqueFd fd(::open(deviceOrImage.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) {
    const bool denied = (errno == EACCES || errno == EPERM) && ::geteuid() != 0;
    VolumeReading reading = failed("cannot be opened");
    if (denied) reading.whyNot += " (reading a device mostly needs root)";
    return reading;
  }
  // The name may have been replaced by something else between the two looks.
  if (::fstat(fd.get(), &info) != 0 || !IsVolumeFileType(info.st_mode))
    return NotRead(device + " changed while it was opened");

  const Blkid* blkid = LoadBlkid();
  if (!blkid) return NotRead("libblkid.so.1, which reads " + device + ", cannot be loaded");
  // Declared after fd, so the probe is freed before the descriptor it reads is closed.
  const ProbeHandle probe(blkid->newProbe(), ProbeDeleter{blkid});
  if (!probe || blkid->setDevice(probe.get(), fd.get(), 0, 0) != 0) return failed("cannot be read");
  blkid->enableSuperblocks(probe.get(), 1);
  blkid->setSuperblocksFlags(probe.get(), BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE);
  // Safe probing answers nothing when two file system signatures compete for the volume.
  switch (blkid->safeProbe(probe.get())) {
    case 0:
      break;
    case 1:
      return NotRead(device + " holds no file system libblkid knows");
    case -2:
      return NotRead(device + " holds the signatures of more than one file system");
    default:
      return failed("cannot be read");
  }
  const char* uuid = nullptr;
  if (blkid->lookupValue(probe.get(), "UUID", &uuid, nullptr) == 0 && uuid)
    return Read(SerialFromVolumeId(uuid), "read from " + device);
  const char* type = nullptr;
  if (blkid->lookupValue(probe.get(), "TYPE", &type, nullptr) != 0 || !type)
    return NotRead(device + " holds no file system libblkid knows");
  if (AlwaysHasVolumeId(type))
    return Read(0, "read from " + device + " (its " + type + " volume ID is 0)");
  return NotRead(device + " holds a " + type + " file system, which has no volume ID");
}

std::string VolumeIdFromLinks(const std::string& linkDir, dev_t device) {
  const DirHandle dir(::opendir(linkDir.c_str()));
  if (!dir) return {};
  std::string found;
  for (int seen = 0; seen < kMaxLinks; ++seen) {
    const dirent* entry = ::readdir(dir.get());
    if (!entry) break;
    const std::string name = entry->d_name;
    if (name.empty() || name.front() == '.') continue;
    // stat follows the link to the device node; reading its numbers needs no permission on it.
    struct stat info {};
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, 0) != 0) continue;
    if (!S_ISBLK(info.st_mode) || info.st_rdev != device) continue;
    // A stale link may share the device with the current one: the answer must not depend on
    // the order readdir happens to give, so the smallest name is taken.
    if (found.empty() || name < found) found = name;
  }
  return found;
}

VolumeReading ReadMountedVolume(const MountEntry& mount, const std::string& path) {
  const DriverQuery query = DriverQueryFor(mount.fsType);
  if (const auto serial = SerialFromDriver(query, path, mount.mountPoint)) {
    const char* how = query == DriverQuery::kFatVolumeId ? "asked the FAT driver for the volume ID"
                      : query == DriverQuery::kFsidLow   ? "the file system ID statfs reports"
                      : query == DriverQuery::kFsidFolded
                          ? "the file system ID statfs reports (derived from the volume UUID)"
                          : "asked the btrfs driver for the file system UUID";
    return Read(*serial, how);
  }
  // The source's device first: btrfs lists anonymous device numbers in mountinfo. Otherwise the
  // listed number, unless it is anonymous too (major 0: tmpfs, overlay, proc, network and FUSE
  // file systems), which leaves nothing stable to name the volume by.
  const auto sourceDevice = SourceDevice(mount);
  if (!sourceDevice && mount.major == 0) return NotRead(NoDeviceReason(mount.fsType));
  if (FileSystemUuidGivesSerial(mount.fsType)) {
    if (const auto serial = FileSystemUuidSerial(path, mount.mountPoint))
      return Read(*serial, "asked the file system for its UUID (FS_IOC_GETFSUUID)");
  }
  const dev_t device = sourceDevice ? *sourceDevice : makedev(mount.major, mount.minor);
  if (const auto id = VolumeIdFromLinks("/dev/disk/by-uuid", device); !id.empty())
    return Read(SerialFromVolumeId(id), "the volume ID in /dev/disk/by-uuid (" + id + ")");
  const std::string noLink = "no link in /dev/disk/by-uuid leads to its device";
  if (!sourceDevice)
    return NotRead(noLink + " " + std::to_string(mount.major) + ":" + std::to_string(mount.minor) +
                   ", and mountinfo names no device file for it");
  VolumeReading reading = ReadVolumeSource(mount.source);
  if (reading.method.empty()) reading.whyNot = noLink + ", and " + reading.whyNot;
  return reading;
}

}  // namespace tavrel::platform
