// Volume serial numbers on Linux (placeholder until the volume reader lands).
#include "platform/Volume.h"

#include <cstdlib>

namespace tavrel::platform {

std::string EnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

std::string SystemVolumeRoot(const std::string& windir) { return windir.empty() ? "/" : windir; }

std::uint32_t VolumeSerial(const std::string&) { return 0; }

}  // namespace tavrel::platform
