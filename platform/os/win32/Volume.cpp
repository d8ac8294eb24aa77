// Volume serial numbers on Windows, through kernel32.
#include "platform/os/Volume.h"

#include "platform/os/System.h"

#include <windows.h>

namespace tavrel::platform {

// Keeps the first three characters: "C:\WINDOWS" gives "C:\". A shorter text comes back whole, and
// an empty one stays empty.
std::string SystemVolumeRoot(const std::string& windir) {
  return windir.substr(0, 3);
}

std::uint32_t VolumeSerial(const std::string& root) {
  DWORD serial = 0;
  DWORD maxComponentLength = 0;
  DWORD flags = 0;
  // Failure leaves the serial at 0, which is the documented answer for an unreadable volume.
  ::GetVolumeInformationA(root.c_str(), nullptr, 0, &serial, &maxComponentLength, &flags, nullptr,
                          0);
  return serial;
}

VolumeDetails DescribeVolume(const std::string& root) {
  DWORD serial = 0;
  DWORD maxComponentLength = 0;
  DWORD flags = 0;
  char fileSystem[MAX_PATH + 1] = {};
  VolumeDetails details;
  // Set before the volume is asked, so a failed answer still names it. The conversion to UTF-8 is
  // for the answer alone; the system call takes root as it came.
  details.volume = TextFromSystem(root);
  if (!::GetVolumeInformationA(root.c_str(), nullptr, 0, &serial, &maxComponentLength, &flags,
                               fileSystem, sizeof fileSystem)) {
    // The error code is read before any other system call can replace it.
    switch (::GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_DRIVE:
      case ERROR_INVALID_NAME:
        details.problem = FolderProblem::kMissing;
        break;
      case ERROR_ACCESS_DENIED:
        details.problem = FolderProblem::kDenied;
        break;
      // Other errors leave the problem at its initial value; the caller still gets no serial, file
      // system or method.
      default:
        break;
    }
    return details;
  }
  details.fileSystem = TextFromSystem(fileSystem);
  details.serial = serial;
  details.method = "GetVolumeInformationA";
  return details;
}

}  // namespace tavrel::platform
