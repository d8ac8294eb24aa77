// Which volume holds the system directory, and its 32-bit serial number.
#pragma once

#include <cstdint>
#include <string>

namespace tavrel::platform {

// The value of an environment variable, whole; "" when it is unset or empty.
std::string EnvironmentVariable(const std::string& name);

// The root to query for the volume that holds the system directory named by `windir`.
// Windows: its first three characters, whatever they are. Linux: the directory itself,
// or "/" when `windir` is empty.
std::string SystemVolumeRoot(const std::string& windir);

// The volume's serial number; 0 when the volume cannot be read.
std::uint32_t VolumeSerial(const std::string& root);

// Where a serial comes from, for a support desk.
struct VolumeDetails {
  std::string volume;      // the drive root or mount point queried
  std::string fileSystem;  // "NTFS", "ext4"...; "" when unknown
  std::uint32_t serial = 0;
  std::string method;  // how the serial was read; "" when it could not be
};
VolumeDetails DescribeVolume(const std::string& root);

}  // namespace tavrel::platform
