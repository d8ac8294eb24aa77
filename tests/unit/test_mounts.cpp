// Tests of the mount table reader (/proc/self/mountinfo): escapes, every well-formed line, and
// the mount that holds a path.
#include "platform/formats/Mounts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tavrel::platform {
namespace {

struct DecodeCase {
  const char* field;
  const char* decoded;
};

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

TEST(MountInfo, ParsesEveryWellFormedLine) {
  const auto mounts = ParseMountInfo(kMountInfo);
  ASSERT_EQ(mounts.size(), 9u);

  EXPECT_EQ(mounts[1].major, 0u);
  EXPECT_EQ(mounts[1].minor, 45u);
  EXPECT_EQ(mounts[1].mountPoint, "/home");
  EXPECT_EQ(mounts[1].fsType, "btrfs");
  EXPECT_EQ(mounts[1].source, "/dev/sda3");

  // Two optional fields before the separator.
  EXPECT_EQ(mounts[2].mountPoint, "/boot/efi");
  EXPECT_EQ(mounts[2].fsType, "vfat");
  EXPECT_EQ(mounts[2].source, "/dev/sda1");

  EXPECT_EQ(mounts[4].major, 8u);
  EXPECT_EQ(mounts[4].minor, 17u);
  EXPECT_EQ(mounts[4].mountPoint, "/media/user/Win Disk");
  EXPECT_EQ(mounts[4].source, "/dev/disk one");

  EXPECT_EQ(mounts[8].mountPoint, "/empty-source");
  EXPECT_EQ(mounts[8].fsType, "tmpfs");
  EXPECT_EQ(mounts[8].source, "");

  EXPECT_TRUE(ParseMountInfo("").empty());
  EXPECT_EQ(ParseMountInfo("22 1 8:2 / / rw - ext4 /dev/sda2 rw").size(), 1u);  // no final \n
}

struct HoldingCase {
  const char* path;
  const char* mountPoint;  // nullptr: no mount holds it
  const char* fsType;
};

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
      continue;
    }
    ASSERT_TRUE(mount.has_value());
    EXPECT_EQ(mount->mountPoint, c.mountPoint);
    EXPECT_EQ(mount->fsType, c.fsType);
  }
  EXPECT_FALSE(MountHolding({}, "/").has_value());
}

}  // namespace
}  // namespace tavrel::platform
