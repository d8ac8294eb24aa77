// How a Linux file system's own identity becomes the 32-bit volume serial number.
//
// FAT12/16/32 and exFAT: the serial in the boot sector, the number Windows shows.
// NTFS: the low 32 bits of the 64-bit serial in the boot sector, as Windows shows it.
// Any other file system with a UUID: the four 32-bit little-endian words of the UUID's
// 16 bytes (in the order the UUID is written) XORed together. For ext2/3/4 this is also
// statfs's f_fsid.val[0] ^ f_fsid.val[1], since the kernel fills f_fsid with the two 64-bit
// little-endian halves of the superblock UUID XORed; so the value does not change when the
// file system is read through the kernel instead of from its device.
// File systems without a stable identity (tmpfs, overlay, proc, network ones) have none: 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel::platform {

// The serial of a volume identifier as libblkid and udev's /dev/disk/by-uuid write it,
// told apart by its number of hex digits (hyphens ignored, either letter case):
//   8 digits  "ABCD-1234"         FAT and exFAT serial: that number;
//   16 digits "11DC135D544394EB"  NTFS 64-bit serial: its low 32 bits;
//   32 digits standard UUID        XOR of the four little-endian words of its bytes.
// Anything else (another length, a character that is not a hex digit or '-') gives 0.
std::uint32_t SerialFromVolumeId(std::string_view id);

// The XOR of the four little-endian 32-bit words of a UUID's bytes.
std::uint32_t SerialFromUuidBytes(const std::array<std::uint8_t, 16>& uuid);

// The serial of the identity a file system's FS_IOC_GETFSUUID answer gives: the first `length`
// bytes of `bytes`. Only a 16-byte UUID follows the UUID rule above; any other length (the
// kernel allows up to 16) is nothing this program knows how Windows would show, and the nil UUID
// names nothing: both give nothing.
std::optional<std::uint32_t> SerialFromFileSystemUuid(std::uint8_t length,
                                                      const std::array<std::uint8_t, 16>& bytes);

// Whether the UUID a file system of this type reports (FS_IOC_GETFSUUID) is the identity the
// UUID rule turns into the serial. Not for FAT, exFAT and NTFS, whose serial is another number,
// nor for FUSE, whose answer is the FUSE server's.
bool FileSystemUuidGivesSerial(std::string_view fsType);

// The kernel's name of the file system type `magic`, statfs's f_type, as mountinfo would show it
// ("ext4", "vfat", "tmpfs"...), for a folder no mount entry holds (in a chroot, say), so that the
// rules below apply to it as to a mounted volume. ext2, ext3 and ext4 share one number and one
// rule, and are named "ext4"; a number this program does not know is named "statfs type 0x…".
std::string FileSystemTypeFromMagic(std::uint64_t magic);

// What the file system driver itself can tell about a mounted volume, without its device.
enum class DriverQuery {
  kNone,         // nothing stable: ask the device
  kFatVolumeId,  // vfat, msdos: FAT_IOCTL_GET_VOLUME_ID gives the boot sector serial
  kFsidLow,      // ntfs, ntfs3: f_fsid.val[0] is the low half of the NTFS serial
  kFsidFolded,   // ext2, ext3, ext4: f_fsid.val[0] ^ val[1] is the UUID rule above
  kBtrfsFsid,    // btrfs: BTRFS_IOC_FS_INFO gives the file system UUID
};

// The query that applies to a kernel file system type name as mountinfo shows it.
DriverQuery DriverQueryFor(std::string_view fsType);

// Why a mount of file system type `fsType` whose device number names no device (major 0) gives
// no serial, as one line for a support desk: "fuse.sshfs is a FUSE file system, served by a
// program, with no device to read a serial from". A bind mount has the type of what it binds.
std::string NoDeviceReason(std::string_view fsType);

}  // namespace tavrel::platform
