// The rules that turn a file system's identity into the 32-bit volume serial number.
#include "platform/formats/VolumeId.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace tavrel::platform {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::uint32_t SerialFromVolumeId(std::string_view id) {
  std::string digits;
  for (const char c : id) {
    if (c == '-') continue;
    if (HexValue(c) < 0 || digits.size() == 32) return 0;
    digits += c;
  }

  const auto valueOf = [](std::string_view hex) {
    std::uint32_t value = 0;
    for (const char c : hex) value = value << 4 | static_cast<std::uint32_t>(HexValue(c));
    return value;
  };
  switch (digits.size()) {
    case 8:
      return valueOf(digits);
    case 16:
      return valueOf(std::string_view(digits).substr(8));
    case 32: {
      std::array<std::uint8_t, 16> bytes{};
      for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(valueOf(std::string_view(digits).substr(2 * i, 2)));
      return SerialFromUuidBytes(bytes);
    }
    default:
      return 0;
  }
}

std::uint32_t SerialFromUuidBytes(const std::array<std::uint8_t, 16>& uuid) {
  std::uint32_t serial = 0;
  for (std::size_t word = 0; word < 4; ++word) {
    for (std::size_t byte = 0; byte < 4; ++byte)
      serial ^= static_cast<std::uint32_t>(uuid[4 * word + byte]) << (8 * byte);
  }
  return serial;
}

std::optional<std::uint32_t> SerialFromFileSystemUuid(std::uint8_t length,
                                                      const std::array<std::uint8_t, 16>& bytes) {
  if (length != bytes.size()) return std::nullopt;
  // The nil UUID names no file system: some kernels answer it for a volume whose own UUID
  // (as statfs derives it) is another.
  if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }))
    return std::nullopt;
  return SerialFromUuidBytes(bytes);
}

bool FileSystemUuidGivesSerial(std::string_view fsType) {
  for (const std::string_view other : {"vfat", "msdos", "exfat", "ntfs", "ntfs3", "fuseblk"})
    if (fsType == other) return false;
  return !fsType.empty() && !fsType.starts_with("fuse");
}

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
  do {
    hex.insert(hex.begin(), kDigits[magic & 0xF]);
    magic >>= 4;
  } while (magic != 0);
  return "statfs type 0x" + hex;
}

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
  return name + what + ", with no device to read a serial from";
}

}  // namespace tavrel::platform
