// The Linux program's window module: its entry point, and the program's side that loads it (or
// takes a backend linked in instead). Linux code alone includes it; the Windows program links its
// backend directly.
#pragma once

#include "platform/forms/Backend.h"
#include "platform/module/ModuleInfo.h"

namespace tavrel::platform {

using WindowModuleInfo = ModuleInfo<WindowBackend>;

// The window module's backend if it is loaded already, else null.
WindowBackend* LoadedWindowModule();

// Takes a backend linked into the program instead of loading its module (test programs), after
// the same checks a loaded module passes. Raises Error when it is refused.
void UseWindowModule(const WindowModuleInfo& info);

}  // namespace tavrel::platform

// The window module's one exported function.
extern "C" const tavrel::platform::WindowModuleInfo* tavrel_window_module();
