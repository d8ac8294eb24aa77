// The rules a Linux file system's type decides: which identity gives the serial, the driver's
// own query, and the support desk's reason for a file system with no device.
#include "platform/os/linux/FileSystemRules.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace tavrel::platform {

// The match is exact and case-sensitive, and a type not listed here, such as "ext4" or "xfs",
// answers true.
bool FileSystemUuidGivesSerial(std::string_view fsType) {
  for (const std::string_view other : {"vfat", "msdos", "exfat", "ntfs", "ntfs3", "fuseblk"})
    if (fsType == other) return false;
  // The prefix takes in "fuse" and subtypes such as "fuse.sshfs"; an empty name, a type nobody
  // could tell, answers false as well.
  return !fsType.empty() && !fsType.starts_with("fuse");
}

// These are libblkid's names, not the kernel's, so the driver names "ntfs3" and "msdos" are not in
// the list and would answer false.
bool AlwaysHasVolumeId(std::string_view blkidType) {
  for (const std::string_view type :
       {"vfat", "exfat", "ntfs", "ext2", "ext3", "ext4", "btrfs", "xfs"})
    if (blkidType == type) return true;
  return false;
}

// The comparison takes all 64 bits, so the caller must pass the number without sign extension:
// 0xFF534D42 widened as a negative 32-bit value would match no entry.
std::string FileSystemTypeFromMagic(std::uint64_t magic) {
  // The numbers the kernel's file systems put in f_type, most of them in <linux/magic.h>.
  static constexpr struct {
    std::uint64_t magic;
    const char* type;
  } kTypes[] = {
      {0x4D44, "vfat"},         {0x2011BAB0, "exfat"},   {0x5346544E, "ntfs"},
      {0x7366746E, "ntfs3"},    {0xEF53, "ext4"},        {0x9123683E, "btrfs"},
      {0x58465342, "xfs"},      {0xF2F52010, "f2fs"},    {0xCA451A4E, "bcachefs"},
      {0x2FC12FC1, "zfs"},      {0x9660, "iso9660"},     {0x15013346, "udf"},
      {0x73717368, "squashfs"}, {0xE0F5E1E2, "erofs"},   {0x65735546, "fuse"},
      {0x6969, "nfs"},          {0xFF534D42, "cifs"},    {0xFE534D42, "smb3"},
      {0x01021997, "9p"},       {0x00C36400, "ceph"},    {0x5346414F, "afs"},
      {0x73757245, "coda"},     {0x01021994, "tmpfs"},   {0x858458F6, "ramfs"},
      {0x9FA0, "proc"},         {0x62656572, "sysfs"},   {0x27E0EB, "cgroup"},
      {0x63677270, "cgroup2"},  {0x794C7630, "overlay"},
  };
  for (const auto& known : kTypes)
    if (known.magic == magic) return known.type;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  // Digits come out lowest first and each goes in front, so 0x1234 builds "4", "34", "234",
  // "1234". The test comes last so that 0 still gives "0".
  do {
    hex.insert(hex.begin(), kDigits[magic & 0xF]);
    magic >>= 4;
  } while (magic != 0);
  return "statfs type 0x" + hex;
}

// A type without a query here, "xfs" or "fuseblk" for instance, falls through to kNone.
DriverQuery DriverQueryFor(std::string_view fsType) {
  if (fsType == "vfat" || fsType == "msdos") return DriverQuery::kFatVolumeId;
  if (fsType == "ntfs" || fsType == "ntfs3") return DriverQuery::kFsidLow;
  if (fsType == "ext2" || fsType == "ext3" || fsType == "ext4") return DriverQuery::kFsidFolded;
  if (fsType == "btrfs") return DriverQuery::kBtrfsFsid;
  return DriverQuery::kNone;
}

std::string NoDeviceReason(std::string_view fsType) {
  const auto isOneOf = [fsType](std::initializer_list<std::string_view> types) {
    return std::ranges::find(types, fsType) != types.end();
  };
  const std::string name = fsType.empty() ? "the file system" : std::string(fsType);
  std::string what;
  // The dot keeps "fuseblk" out of this branch, since that type is mounted from a block device; it
  // gets the general sentence below.
  if (fsType == "fuse" || fsType.starts_with("fuse."))
    what = " is a FUSE file system, served by a program";
  else if (isOneOf({"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "ceph", "afs", "ncpfs",
                    "virtiofs", "lustre", "coda"}))
    what = " is a network file system, whose disk is on another computer";
  else if (isOneOf({"tmpfs", "ramfs", "devtmpfs", "proc", "sysfs", "cgroup", "cgroup2"}))
    what = " keeps its files in memory";
  else if (isOneOf({"overlay", "aufs", "unionfs"}))
    what = " is layered over other folders";
  else
    return name + " has no device to read a serial from";
  // For "tmpfs" the pieces join as "tmpfs keeps its files in memory, with no device to read a
  // serial from"; each clause brings its own leading space.
  return name + what + ", with no device to read a serial from";
}

}  // namespace tavrel::platform
