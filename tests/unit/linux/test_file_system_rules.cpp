// Tests of the rules a Linux file system's type decides: which identity gives the serial, the
// driver's own query, the type a statfs number names, and why a file system with no device has
// no serial.
#include "platform/os/linux/FileSystemRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tavrel::platform {
namespace {

TEST(FileSystemRules, WhichFileSystemsUuidIsTheSerial) {
  const struct {
    const char* fsType;
    bool uuid;
  } cases[] = {
      {"xfs", true},    {"ext4", true},     {"btrfs", true},       {"f2fs", true},
      {"vfat", false},  {"msdos", false},   {"exfat", false},      {"ntfs", false},
      {"ntfs3", false}, {"fuseblk", false}, {"fuse.sshfs", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FileSystemUuidGivesSerial(c.fsType), c.uuid) << c.fsType;
}

// libblkid names no volume ID that is all zeros: for these types that is a serial of 0.
TEST(FileSystemRules, WhichFileSystemsAlwaysHaveAVolumeId) {
  const struct {
    const char* blkidType;
    bool always;
  } cases[] = {
      {"vfat", true},      {"exfat", true},    {"ntfs", true},  {"ext2", true},
      {"ext3", true},      {"ext4", true},     {"btrfs", true}, {"xfs", true},
      {"squashfs", false}, {"iso9660", false}, {"swap", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(AlwaysHasVolumeId(c.blkidType), c.always) << c.blkidType;
}

struct QueryCase {
  const char* fsType;
  DriverQuery query;
};

TEST(FileSystemRules, DriverQueryForFileSystemType) {
  const QueryCase cases[] = {
      {"vfat", DriverQuery::kFatVolumeId}, {"msdos", DriverQuery::kFatVolumeId},
      {"ntfs3", DriverQuery::kFsidLow},    {"ntfs", DriverQuery::kFsidLow},
      {"ext2", DriverQuery::kFsidFolded},  {"ext3", DriverQuery::kFsidFolded},
      {"ext4", DriverQuery::kFsidFolded},  {"btrfs", DriverQuery::kBtrfsFsid},
      {"exfat", DriverQuery::kNone},       {"fuseblk", DriverQuery::kNone},
      {"xfs", DriverQuery::kNone},         {"tmpfs", DriverQuery::kNone},
      {"overlay", DriverQuery::kNone},     {"", DriverQuery::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fsType);
    EXPECT_EQ(DriverQueryFor(c.fsType), c.query);
  }
}

// A folder no mount entry holds is read by its statfs type number, with the rules of the type a
// mount entry would name: which driver query, and whether the file system's UUID is the serial.
TEST(FileSystemRules, FileSystemTypeFromStatfsNumber) {
  const struct {
    std::uint64_t magic;
    const char* fsType;
    DriverQuery query;
    bool uuid;
  } cases[] = {
      {0x4D44, "vfat", DriverQuery::kFatVolumeId, false},
      {0x2011BAB0, "exfat", DriverQuery::kNone, false},
      {0x5346544E, "ntfs", DriverQuery::kFsidLow, false},
      {0x7366746E, "ntfs3", DriverQuery::kFsidLow, false},
      {0xEF53, "ext4", DriverQuery::kFsidFolded, true},  // ext2 and ext3 too
      {0x9123683E, "btrfs", DriverQuery::kBtrfsFsid, true},
      {0x58465342, "xfs", DriverQuery::kNone, true},
      {0xF2F52010, "f2fs", DriverQuery::kNone, true},
      {0x65735546, "fuse", DriverQuery::kNone, false},
      {0x01021994, "tmpfs", DriverQuery::kNone, true},
      {0x794C7630, "overlay", DriverQuery::kNone, true},
      {0x6969, "nfs", DriverQuery::kNone, true},
      {0xFF534D42, "cifs", DriverQuery::kNone, true},  // the top bit of 32 set
      {0x12345678, "statfs type 0x12345678", DriverQuery::kNone, true},
      {0xFFFFFFFFFF534D42, "statfs type 0xffffffffff534d42", DriverQuery::kNone, true},
      {0, "statfs type 0x0", DriverQuery::kNone, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fsType);
    const std::string fsType = FileSystemTypeFromMagic(c.magic);
    EXPECT_EQ(fsType, c.fsType);
    EXPECT_EQ(DriverQueryFor(fsType), c.query);
    EXPECT_EQ(FileSystemUuidGivesSerial(fsType), c.uuid);
  }
  // Without a device, each kind says why, as a mount entry of that type would.
  EXPECT_EQ(NoDeviceReason(FileSystemTypeFromMagic(0x01021994)),
            "tmpfs keeps its files in memory, with no device to read a serial from");
  EXPECT_EQ(NoDeviceReason(FileSystemTypeFromMagic(0x6969)),
            "nfs is a network file system, whose disk is on another computer, with no device to "
            "read a serial from");
}

}  // namespace
}  // namespace tavrel::platform
