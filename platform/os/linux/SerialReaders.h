// The readers of a Linux volume's serial number: the file system driver of a mounted volume,
// udev's /dev/disk/by-uuid links, or the superblock of a block device or image file.
#pragma once

#include "platform/formats/Mounts.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tavrel::platform {

// A serial read, and how; or, when none was, why.
struct VolumeReading {
  std::uint32_t serial = 0;
  std::string method;  // how the serial was read, for a support desk; "" when it was not
  std::string whyNot;  // when it was not, why, in one line
};

// The serial of the file system in a block device or an image file, read with libblkid. Not
// read, with the reason, when the source cannot be opened or read, is neither a block device nor
// a regular file (FIFOs, terminals and other special files are never opened), or holds no file
// system with an identity. libblkid names no identity that is all zeros: for a file system whose
// every volume has one (FAT, NTFS, ext4…), that is a serial of 0, read.
VolumeReading ReadVolumeSource(const std::string& deviceOrImage);

// The volume identifier that a link in `linkDir` (udev keeps them in /dev/disk/by-uuid)
// names for block device `device`, the link's target; "" when no link leads to it.
std::string VolumeIdFromLinks(const std::string& linkDir, dev_t device);

// The serial of the UUID the file system holding `path` (a folder, else `mountPoint`) reports
// through FS_IOC_GETFSUUID, which Linux 6.5 brought and which needs no privilege; nothing when the
// kernel or the file system has no answer, or one that is no 16-byte UUID.
std::optional<std::uint32_t> FileSystemUuidSerial(const std::string& path,
                                                  const std::string& mountPoint);

// What statfs and stat tell of the file system holding `path`: its type number (f_type) and the
// device number its files report (st_dev); nothing when either cannot be asked.
struct FolderFileSystem {
  std::uint64_t magic = 0;
  unsigned major = 0;
  unsigned minor = 0;
};
std::optional<FolderFileSystem> FileSystemOfFolder(const std::string& path);

// The serial of the mounted volume `mount`, which holds the file or directory `path`.
// Asks, in this order, what needs no privilege: the file system driver's own query, then the
// file system's UUID (FS_IOC_GETFSUUID), then udev's links to the mount's block device, and only
// then the device itself (which mostly needs root); each gives the same number for the same
// volume. Volumes with no block device get 0 (tmpfs, for one, makes up a new UUID at each mount).
VolumeReading ReadMountedVolume(const MountEntry& mount, const std::string& path);

}  // namespace tavrel::platform
