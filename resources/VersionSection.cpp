// Carries the program's version block in the ELF section ".tavrel.version", where the Linux
// version services (platform/os/linux/VersionInfo.cpp) find it in the executable file.
// Nothing refers to the array: `used` keeps the compiler and `retain` the linker from
// dropping it.
[[gnu::used, gnu::retain,
  gnu::section(".tavrel.version")]] extern const unsigned char kTavrelVersionBlock[] = {
#include "version.inc"
};
