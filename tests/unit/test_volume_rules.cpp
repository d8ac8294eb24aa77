// Tests of the readers the volume serial rests on, pure C++: the mount table and the rules that
// turn a volume identifier or a file system's answer into a serial.
#include "platform/formats/Mounts.h"
#include "platform/formats/VolumeId.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>

namespace tavrel::platform {
namespace {
// ---------------------------------------------------------------------------------------------
// The mount table

struct DecodeCase {
  // The text as the mount table spells it. The doubled backslashes in the rows are C++ escapes, so
  // "\\040" is the four characters of one octal escape.
  const char* field;
  const char* decoded;
};

// A backslash and three octal digits become one byte: \040 is 4 * 8 = 32, a space, and \134 is 64
// + 24 + 4 = 92, the backslash itself. Anything else is copied unchanged, as \04 lacks a third
// digit and 8 in \089 is not octal.
TEST(MountInfo, DecodesOctalEscapes) {
  const DecodeCase cases[] = {
      {"/media/user/Win\\040Disk", "/media/user/Win Disk"},
      {"tab\\011and\\012newline", "tab\tand\nnewline"},
      {"back\\134slash", "back\\slash"},
      {"/plain/path", "/plain/path"},
      {"short\\04", "short\\04"},  // too few digits: kept as written
      {"not\\089octal", "not\\089octal"},
      {"trailing\\", "trailing\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(DecodeMountField(c.field), c.decoded);
  }
}

// A desktop's mount table: btrfs home subvolume, EFI partition, a Windows partition with a
// space in its mount point, two mounts stacked on one point, and lines that are not mounts.
constexpr char kMountInfo[] =
    "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "23 22 0:45 /@home /home rw,relatime shared:2 - btrfs /dev/sda3 rw,subvol=/@home\n"
    "24 22 8:1 / /boot/efi rw,relatime shared:3 master:1 - vfat /dev/sda1 rw,fmask=0077\n"
    "25 22 0:21 / /proc rw,nosuid - proc proc rw\n"
    "26 22 8:17 / /media/user/Win\\040Disk rw,relatime - ntfs3 /dev/disk\\040one rw\n"
    "27 22 8:33 / /mnt/stack rw - vfat /dev/sdc1 rw\n"
    "28 22 8:49 / /mnt/stack rw - exfat /dev/sdd1 rw\n"
    "29 28 0:50 / /mnt/stack/inner rw - tmpfs tmpfs rw\n"
    "this line is not a mount\n"
    "30 22 8:65 / relative rw - ext4 /dev/sde rw\n"
    "31 22 x:y / /bad-device rw - ext4 /dev/sdf rw\n"
    "32 22 8:81 / /no-separator rw ext4 /dev/sdg rw\n"
    "33 22 8:97 / /no-source rw -\n"
    "34 22 0:60 / /empty-source rw - tmpfs  rw\n";

// Nine of the table's fourteen lines are mounts. The other five are dropped without ending the
// parse: free text, a relative mount point, a device number that is not numeric, no separator, and
// nothing after the separator. The indices below count accepted lines, so mounts[8] is the table's
// last line, not its ninth.
TEST(MountInfo, ParsesEveryWellFormedLine) {
  const auto mounts = ParseMountInfo(kMountInfo);
  // A wrong count must end the test here, because the fixed indices below could otherwise run past
  // the vector.
  ASSERT_EQ(mounts.size(), 9u);

  // From "0:45": btrfs reports a device number with major 0 that belongs to no disk, so the source
  // field is what names the partition.
  EXPECT_EQ(mounts[1].major, 0u);
  EXPECT_EQ(mounts[1].minor, 45u);
  EXPECT_EQ(mounts[1].mountPoint, "/home");
  EXPECT_EQ(mounts[1].fsType, "btrfs");
  EXPECT_EQ(mounts[1].source, "/dev/sda3");

  // Two optional fields before the separator.
  EXPECT_EQ(mounts[2].mountPoint, "/boot/efi");
  // Type and source are found by their place after the lone "-", not by a fixed column, since the
  // number of optional fields before it varies from none to two in this table.
  EXPECT_EQ(mounts[2].fsType, "vfat");
  EXPECT_EQ(mounts[2].source, "/dev/sda1");

  EXPECT_EQ(mounts[4].major, 8u);
  EXPECT_EQ(mounts[4].minor, 17u);
  // Fields have to be split at spaces before the escapes are decoded. Decoding first would break
  // this mount point, and the source "/dev/disk\040one", into two fields each.
  EXPECT_EQ(mounts[4].mountPoint, "/media/user/Win Disk");
  EXPECT_EQ(mounts[4].source, "/dev/disk one");

  EXPECT_EQ(mounts[8].mountPoint, "/empty-source");
  EXPECT_EQ(mounts[8].fsType, "tmpfs");
  // Two spaces in a row enclose an empty field, which is kept. If runs of spaces were merged, the
  // options "rw" would be taken for the source.
  EXPECT_EQ(mounts[8].source, "");

  EXPECT_TRUE(ParseMountInfo("").empty());
  EXPECT_EQ(ParseMountInfo("22 1 8:2 / / rw - ext4 /dev/sda2 rw").size(), 1u);  // no final \n
}

struct HoldingCase {
  const char* path;
  const char* mountPoint;  // nullptr: no mount holds it
  const char* fsType;
};

// A mount holds its own mount point and what lies below it, and the innermost one is expected:
// "/mnt/stack/inner/x" goes to the tmpfs, not to the stack around it. A parent of a mount point is
// not held by it, so "/boot" falls back to the root. Paths without a leading slash have no holder,
// although the table has a root mount.
TEST(MountInfo, ChoosesTheMountHoldingAPath) {
  const auto mounts = ParseMountInfo(kMountInfo);
  const HoldingCase cases[] = {
      {"/", "/", "ext4"},
      {"/usr/share", "/", "ext4"},
      {"/home", "/home", "btrfs"},
      {"/home/user/Documents", "/home", "btrfs"},
      {"/homework", "/", "ext4"},  // a prefix only at a component boundary counts
      {"/boot/efi/EFI/Microsoft", "/boot/efi", "vfat"},
      {"/boot", "/", "ext4"},
      {"/media/user/Win Disk/WINDOWS", "/media/user/Win Disk", "ntfs3"},
      {"/media/user/Win", "/", "ext4"},
      {"/mnt/stack", "/mnt/stack", "exfat"},  // the later of two stacked mounts is on top
      {"/mnt/stack/dir", "/mnt/stack", "exfat"},
      {"/mnt/stack/inner/x", "/mnt/stack/inner", "tmpfs"},
      {"relative/path", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto mount = MountHolding(mounts, c.path);
    if (!c.mountPoint) {
      EXPECT_FALSE(mount.has_value());
      // Skips the comparisons below, which must not be given the null mountPoint and fsType of
      // these rows.
      continue;
    }
    // Has to be an ASSERT, as the next lines dereference the optional; a failure here also leaves
    // the remaining rows unchecked.
    ASSERT_TRUE(mount.has_value());
    EXPECT_EQ(mount->mountPoint, c.mountPoint);
    EXPECT_EQ(mount->fsType, c.fsType);
  }
  // With no entries even "/" has no holder: the root is not assumed.
  EXPECT_FALSE(MountHolding({}, "/").has_value());
}

// ---------------------------------------------------------------------------------------------
// Identifier rules

struct IdCase {
  const char* what;
  const char* id;
  // 0 also marks text that was refused, so this table cannot tell a refusal from a serial that is
  // 0.
  std::uint32_t serial;
};

// The digit count picks the rule, wherever the hyphens stand: the date stamp has 16 digits and so
// yields its last eight, 10203000. For 32 digits, F00DFEED-0000-1111-0000-000000C0FFEE has the
// words F00DFEED, 00001111, 00000000 and 00C0FFEE; their XOR is the bytes F0 CD 10 12, read
// little-endian as 0x1210CDF0. The LVM name also has 32 characters, but they are not all hex
// digits.
TEST(VolumeId, SerialFromIdentifierText) {
  const IdCase cases[] = {
      {"FAT serial", "ABCD-1234", 0xABCD1234u},
      {"exFAT serial, lower case", "0012-ab34", 0x0012AB34u},
      {"FAT serial without hyphen", "0A1B2C3D", 0x0A1B2C3Du},
      {"NTFS serial: low 32 bits", "11DC135D544394EB", 0x544394EBu},
      {"NTFS serial with zero high half", "00000000DEADBEEF", 0xDEADBEEFu},
      {"UUID: little-endian words", "12345678-0000-0000-0000-000000000000", 0x78563412u},
      {"UUID: all four words", "0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3", 0x0A0A0808u},
      {"UUID: words cancelling", "00000000-1111-2222-3333-444455556666", 0x00007777u},
      {"UUID, upper case", "F00DFEED-0000-1111-0000-000000C0FFEE", 0x1210CDF0u},
      {"ISO 9660 date stamp (16 digits)", "2023-05-01-10-20-30-00", 0x10203000u},
      {"empty", "", 0},
      {"too short", "ABCD", 0},
      {"nine digits", "ABCD-12345", 0},
      {"not hex", "ABCD-123G", 0},
      {"braces", "{ABCD-1234}", 0},
      {"LVM member", "x3cR1k-Jk2P-lqWq-1cH0-7KmT-9sRg-abCDef", 0},
      {"ZFS pool guid (decimal)", "12345678901234567890", 0},
      {"33 digits", "0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f34", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SerialFromVolumeId(c.id), c.serial) << c.id;
  }
}

TEST(VolumeId, SerialFromFileSystemUuidAnswer) {
  using Bytes = std::array<std::uint8_t, 16>;
  const Bytes uuid = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x6a, 0x7b,
                      0x8c, 0x9d, 0xae, 0xbf, 0xc0, 0xd1, 0xe2, 0xf3};
  const struct {
    const char* what;
    std::uint8_t length;
    Bytes bytes;
    // An empty optional and 0 are different answers. Bytes {1, 0, 0, 0, 1} hold two words of 1
    // that cancel to 0, which is still a serial, whereas sixteen zero bytes give no answer.
    std::optional<std::uint32_t> serial;
  } cases[] = {
      // The same number as the identifier text gives: 0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3.
      {"a UUID", 16, uuid, 0x0A0A0808u},
      {"words that cancel out still answer", 16, {1, 0, 0, 0, 1}, 0u},
      {"the nil UUID names nothing", 16, {}, std::nullopt},
      {"shorter identities are not UUIDs", 8, uuid, std::nullopt},
      {"no identity", 0, uuid, std::nullopt},
      {"a length past the buffer", 17, uuid, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SerialFromFileSystemUuid(c.length, c.bytes), c.serial);
  }
  // Ties the two routes together, so a change of byte order or folding in just one of them fails
  // here.
  EXPECT_EQ(SerialFromFileSystemUuid(16, uuid),
            SerialFromVolumeId("0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"));
}

// The FAT and NTFS types, exFAT and the FUSE names are refused, as is an empty type name.
TEST(VolumeId, WhichFileSystemsUuidIsTheSerial) {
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

struct QueryCase {
  const char* fsType;
  DriverQuery query;
};

// This choice is separate from the UUID rule above: ext4 and btrfs have both a query and a UUID
// serial, xfs has the UUID alone, ntfs3 the query alone, and exfat neither. An unlisted or empty
// type must map to kNone.
TEST(VolumeId, DriverQueryForFileSystemType) {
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
TEST(VolumeId, FileSystemTypeFromStatfsNumber) {
  const struct {
    // Held in 64 bits and compared whole. 0xFF534D42 is cifs, but the same low half under set
    // upper bits, as sign extension of a 32-bit value would give, is expected to stay unknown.
    std::uint64_t magic;
    // An unknown number becomes a text with the number in lower-case hex, without padding, so 0
    // reads "0x0".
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
    // The name found here is passed on to both rules, so a spelling they do not know would change
    // the query or the UUID answer. The made-up text of an unknown number gets no driver query but
    // does let the UUID serve as the serial.
    const std::string fsType = FileSystemTypeFromMagic(c.magic);
    EXPECT_EQ(fsType, c.fsType);
    EXPECT_EQ(DriverQueryFor(fsType), c.query);
    EXPECT_EQ(FileSystemUuidGivesSerial(fsType), c.uuid);
  }
  // Without a device, each kind says why, as a mount entry of that type would.
  EXPECT_EQ(NoDeviceReason(FileSystemTypeFromMagic(0x01021994)),
            "tmpfs keeps its files in memory, with no device to read a serial from");
  // The whole sentence is compared, type name included, so rewording the message means changing it
  // here too.
  EXPECT_EQ(NoDeviceReason(FileSystemTypeFromMagic(0x6969)),
            "nfs is a network file system, whose disk is on another computer, with no device to "
            "read a serial from");
}

}  // namespace
}  // namespace tavrel::platform
