// The Linux program's window and printing modules, each loaded from the program's own
// installation the first time it is needed and kept for the life of the process.
#pragma once

#include "platform/Module.h"

namespace tavrel::platform {

// The loaded module's backend; loads it first when needed. Raises Error with
// ModuleErrorText's message when the module is missing, damaged or from another build.
WindowBackend& WindowModule();
PrintBackend& PrintModule();

// The window module's backend if it is loaded already, else null.
WindowBackend* LoadedWindowModule();

// Takes a backend linked into the program instead of loading its module (test programs), after
// the same checks a loaded module passes. Raises Error when it is refused.
void UseWindowModule(const WindowModuleInfo& info);
void UsePrintModule(const PrintModuleInfo& info);

}  // namespace tavrel::platform
