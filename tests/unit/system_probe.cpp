// Helper the system tests start in a process of its own: it reports the Windows version or
// renames the computer, and prints what it found.
// Usage: tavrel_system_probe os | tavrel_system_probe name | tavrel_system_probe rename NAME
#include "exeinfo/OsName.h"
#include "platform/os/System.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
  using namespace tavrel;
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "os") {
    // The system fixes the version a process sees when the process starts.
    const auto version = platform::OsVersion();
    if (!version) {
      std::puts("none");
      return 0;
    }
    std::printf("%u %u %u\n%s\n%s\n", version->platformId, version->major, version->minor,
                version->csdVersion.c_str(),
                OsNameFor(version->platformId, version->major, version->minor, version->csdVersion)
                    .c_str());
    return 0;
  }
  if (mode == "name") {
    std::printf("%s\n", platform::ComputerName().c_str());
    return 0;
  }
  if (mode == "rename" && argc > 2) {
    platform::RenameComputer(argv[2]);
    std::printf("%s\n", platform::ComputerName().c_str());
    return 0;
  }
  std::fputs("usage: tavrel_system_probe os | name | rename NAME\n", stderr);
  return 2;
}
