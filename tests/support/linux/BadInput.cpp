// The bad-input tests' platform part on Linux: windir names a directory, whose volume's serial
// makes the code; a path that names none gives zeros.
#include "tests/support/BadInput.h"

#include "fingerprint/Fingerprint.h"
#include "platform/os/Volume.h"

#include <cstdlib>

namespace tavrel::test {

std::vector<WindirCase> WindirCases() {
  // The code of the root directory's volume, whatever this machine's is.
  const std::string root = FingerprintFromSerial(platform::VolumeSerial("/"));
  const std::string zeros = "000000";
  const std::string longName = "/" + std::string(32766, 'W');
  std::string longDots;
  while (longDots.size() < 32767) longDots += "/.";
  longDots.resize(32767);
  return {
      {"32 767 characters, a name too long for any directory", longName, longName, zeros},
      {"32 767 characters of /./ that lead to the root", longDots, longDots, root},
      {"one character, a relative path to nothing", "C", "C", zeros},
      {"the root, one character", "/", "/", root},
      {"two characters", "//", "//", root},
      {"a mount point's parent is the root", "/proc/..", "/proc/..", root},
      {"a drive without backslash", "C:", "C:", zeros},
      {"a Windows path", "C:\\WINDOWS", "C:\\WINDOWS", zeros},
      {"a UNC path", "\\\\server\\share\\WINDOWS", "\\\\server\\share\\WINDOWS", zeros},
      {"a UNC path with slashes", "//server/share/WINDOWS", "//server/share/WINDOWS", zeros},
      {"non-ASCII bytes", "/\xD1\xE9\xFF\x80", "/\xD1\xE9\xFF\x80", zeros},
  };
}

bool RenameWaitsForRestart() {
  return false;
}

std::optional<std::string> PendingComputerName() {
  return std::nullopt;
}

void SetPendingComputerName(const std::optional<std::string>&) {}

}  // namespace tavrel::test
