// Which volume holds the system directory, and its 32-bit serial number.
#pragma once

#include <cstdint>
#include <string>

namespace tavrel::platform {

// The root to query for the volume that holds the system directory named by `windir`.
// Windows: its first three characters, whatever they are. Linux: the directory itself,
// or "/" when `windir` is empty.
std::string SystemVolumeRoot(const std::string& windir);

// The volume's serial number; 0 when the volume cannot be read.
std::uint32_t VolumeSerial(const std::string& root);

// Why the folder to query led to no volume.
enum class FolderProblem {
  kNone,
  kMissing,  // it, or a folder on the way to it, does not exist
  kDenied,   // a folder on the way to it cannot be entered
  kNoMount,  // no mount holds it
  kOther,    // something else, in the system's words (VolumeDetails::problemText)
};

// Where a serial comes from, for a support desk. The text is UTF-8, to be shown.
struct VolumeDetails {
  std::string volume;      // the drive root or mount point queried
  std::string fileSystem;  // "NTFS", "ext4"...; "" when unknown
  std::uint32_t serial = 0;
  std::string method;  // how the serial was read; "" when it could not be (a serial of 0 that
                       // was read has a method)
  std::string whyNot;  // when it could not be, why, in one line; "" when nothing more is known
  FolderProblem problem = FolderProblem::kNone;
  std::string problemText;  // for kOther
  // Linux: the folder queried as an absolute path, when the one given was relative (and so
  // depends on the current folder); "" otherwise.
  std::string resolvedFolder;
  // Linux: no mount entry holds the folder (in a chroot, say), so `volume` is the folder itself
  // and `fileSystem` what statfs says of it.
  bool withoutMountEntry = false;
};
VolumeDetails DescribeVolume(const std::string& root);

}  // namespace tavrel::platform
