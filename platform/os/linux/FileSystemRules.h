// What a Linux file system's type says about its serial: which of its identities the serial
// rules (platform/formats/VolumeId.h) take, what its driver can tell without its device, and, for
// one with no device, why it has no serial. Pure, so that tables can test every type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel::platform {

// Whether the UUID a file system of this type reports (FS_IOC_GETFSUUID) is the identity the
// UUID rule turns into the serial. Not for FAT, exFAT and NTFS, whose serial is another number,
// nor for FUSE, whose answer is the FUSE server's.
bool FileSystemUuidGivesSerial(std::string_view fsType);

// The kernel's name of the file system type `magic`, statfs's f_type, as mountinfo would show it
// ("ext4", "vfat", "tmpfs"...), for a folder no mount entry holds (in a chroot, say), so that the
// rules here apply to it as to a mounted volume. ext2, ext3 and ext4 share one number and one
// rule, and are named "ext4"; a number this program does not know is named "statfs type 0x…".
std::string FileSystemTypeFromMagic(std::uint64_t magic);

// Whether every file system of this type, as libblkid names it, carries a volume ID (a FAT, exFAT
// or NTFS serial, a UUID), so that libblkid naming none means the field is all zeros: a serial of
// 0, read. Other types (squashfs, iso9660 without a date…) may have no identity at all.
bool AlwaysHasVolumeId(std::string_view blkidType);

// What the file system driver itself can tell about a mounted volume, without its device.
enum class DriverQuery {
  kNone,         // nothing stable: ask the device
  kFatVolumeId,  // vfat, msdos: FAT_IOCTL_GET_VOLUME_ID gives the boot sector serial
  kFsidLow,      // ntfs, ntfs3: f_fsid.val[0] is the low half of the NTFS serial
  kFsidFolded,   // ext2, ext3, ext4: f_fsid.val[0] ^ val[1] is the UUID rule
  kBtrfsFsid,    // btrfs: BTRFS_IOC_FS_INFO gives the file system UUID
};

// The query that applies to a kernel file system type name as mountinfo shows it.
DriverQuery DriverQueryFor(std::string_view fsType);

// Why a mount of file system type `fsType` whose device number names no device (major 0) gives
// no serial, as one line for a support desk: "fuse.sshfs is a FUSE file system, served by a
// program, with no device to read a serial from". A bind mount has the type of what it binds.
std::string NoDeviceReason(std::string_view fsType);

}  // namespace tavrel::platform
