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

}  // namespace tavrel::platform
