// The window module of the Linux program: loaded for the first window, or a backend linked in
// instead.
#pragma once

#include "platform/module/ModuleInfo.h"

namespace tavrel::platform {

// The form framework's window backend (platform/forms/Backend.h); the module's loader only hands
// it on.
class WindowBackend;

// The framework's ConnectWindowBackend (platform/forms/Backend.h) on Linux: the window module,
// loaded on the first call when a display is named; null when none is.
WindowBackend* ConnectWindowBackend();

// The framework's ConnectKeeperBackend on Linux: the window module the window handed to its
// clipboard keeper on descriptor kKeeperModuleDescriptor, never one found by its path.
WindowBackend* ConnectKeeperBackend();

// The window module's backend if it is loaded already, else null.
WindowBackend* LoadedWindowModule();

// Takes a backend linked into the program instead of loading its module (test programs), after
// the same checks a loaded module passes. Raises Error when it is refused.
void UseWindowModule(const ModuleInfo<WindowBackend>& info);

}  // namespace tavrel::platform
