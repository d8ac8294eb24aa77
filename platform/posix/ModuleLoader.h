// The Linux program's window and printing modules, each loaded from the program's own
// installation the first time it is needed and kept for the life of the process.
#pragma once

#include "platform/Module.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel::platform {

// The loaded module's backend; loads it first when needed. Raises Error with
// ModuleErrorText's message when the module is missing, damaged or from another build.
WindowBackend& WindowModule();
print::DeviceFactory& PrintModule();

// The window module's backend if it is loaded already, else null.
WindowBackend* LoadedWindowModule();

// Takes a backend linked into the program instead of loading its module (test programs), after
// the same checks a loaded module passes. Raises Error when it is refused.
void UseWindowModule(const WindowModuleInfo& info);
void UsePrintModule(const PrintModuleInfo& info);

// Why a file whose first bytes are `head` and whose size is `fileSize` cannot be a module of
// this program, or nothing. The dynamic loader maps a file cut short without a word and the
// process dies of a bus error when it touches the missing part, so this is checked first.
// `head` must hold the program header table (the first 64 KiB do for any linker's output).
std::optional<std::string> ModuleImageFault(std::string_view head, std::uint64_t fileSize);

}  // namespace tavrel::platform
