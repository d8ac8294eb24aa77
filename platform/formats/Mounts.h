// The mount table of this process (/proc/self/mountinfo) and the mount that holds a path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::platform {

struct MountEntry {
  unsigned major = 0;  // device number st_dev reports for files on the mount
  unsigned minor = 0;
  std::string mountPoint;  // decoded, e.g. "/media/Windows Disk"
  std::string fsType;      // kernel name: "ext4", "vfat", "ntfs3", "fuseblk", "tmpfs"...
  std::string source;      // decoded, e.g. "/dev/sda1"; whatever the file system chose to show
};

// A mountinfo field with the kernel's octal escapes ("\040" for a space) decoded.
std::string DecodeMountField(std::string_view field);

// Every well-formed line of mountinfo text, in the order given; malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// The mount holding `canonicalPath` (absolute, no "." or ".." or symlinks): the one whose
// mount point is the longest whole-component prefix of it; of mounts on the same point the
// last one listed, which is the one on top. Nothing when no mount point is a prefix.
std::optional<MountEntry> MountHolding(const std::vector<MountEntry>& mounts,
                                       std::string_view canonicalPath);

}  // namespace tavrel::platform
