// What a module's entry point answers: the interface version, the build's stamp and its backend.
// A module built against one copy of this header is read by a program built against another.
#pragma once

#include <cstdint>

namespace tavrel::platform {

// Raised whenever a change to this file or to the headers a module shares with the program
// would make a module built before it misread the program. The build adds a digest of those
// headers to its stamp as well, so a module left over from another build of the same version is
// refused too.
inline constexpr std::uint32_t kModuleInterfaceVersion = 2;

// The interface version comes first and never moves, so the program can read it from a module
// of any version before trusting anything else.
template <class Backend>
struct ModuleInfo {
  std::uint32_t interfaceVersion;
  const char* stamp;  // the program's version and the interface digest it was built with
  Backend* backend;
};

// The descriptor on which a clipboard keeper (the Linux program started again by its window to
// keep the copied text) finds the window module to load: the window hands over its own, as the
// module's path may hold another build's by then.
inline constexpr int kKeeperModuleDescriptor = 3;

}  // namespace tavrel::platform

// The ELF section of a module file that holds its stamp, a C string. The program reads it from
// the file before loading the module: a module of a build with other compiler flags may not
// survive being loaded (a sanitizer's run-time library ends the process when it is not the first
// library loaded), so its entry point's answer would come too late.
#define TAVREL_MODULE_STAMP_SECTION ".tavrel.stamp"

// Writes STAMP into the module file's stamp section. Nothing refers to it: `used` keeps the
// compiler and `retain` the linker from dropping it.
#define TAVREL_MODULE_FILE_STAMP(STAMP) \
  [[gnu::used, gnu::retain,             \
    gnu::section(TAVREL_MODULE_STAMP_SECTION)]] static const char kTavrelModuleFileStamp[] = STAMP

// Defines a module's one exported function, ENTRY: its answer, of type INFO, holds this build's
// interface version and stamp (TAVREL_MODULE_STAMP, which the build sets for a module's code) and
// a BACKEND_CLASS object, made on the first call, as the backend. The stamp is also written into
// the file's stamp section.
#define TAVREL_MODULE_ENTRY(ENTRY, INFO, BACKEND_CLASS)                                      \
  TAVREL_MODULE_FILE_STAMP(TAVREL_MODULE_STAMP);                                             \
  extern "C" __attribute__((visibility("default"))) const INFO* ENTRY() {                    \
    static BACKEND_CLASS backend;                                                            \
    static const INFO info{::tavrel::platform::kModuleInterfaceVersion, TAVREL_MODULE_STAMP, \
                           &backend};                                                        \
    return &info;                                                                            \
  }
