// How a Linux file system's own identity becomes the 32-bit volume serial number.
//
// FAT12/16/32 and exFAT: the serial in the boot sector, the number Windows shows.
// NTFS: the low 32 bits of the 64-bit serial in the boot sector, as Windows shows it.
// Any other file system with a UUID: the four 32-bit little-endian words of the UUID's
// 16 bytes (in the order the UUID is written) XORed together. For ext2/3/4 this is also
// statfs's f_fsid.val[0] ^ f_fsid.val[1], since the kernel fills f_fsid with the two 64-bit
// little-endian halves of the superblock UUID XORed; so the value does not change when the
// file system is read through the kernel instead of from its device.
// Which rule applies to a kernel file system type, and what its driver can tell, is the Linux
// volume code's (platform/os/linux/FileSystemRules.h).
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

}  // namespace tavrel::platform
