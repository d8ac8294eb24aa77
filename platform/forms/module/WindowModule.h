// The window module of the Linux program: which one is in use, and a backend linked in instead.
#pragma once

#include "platform/forms/Backend.h"

namespace tavrel::platform {

// The window module's backend if it is loaded already, else null.
WindowBackend* LoadedWindowModule();

// Takes a backend linked into the program instead of loading its module (test programs), after
// the same checks a loaded module passes. Raises Error when it is refused.
void UseWindowModule(const WindowModuleInfo& info);

}  // namespace tavrel::platform
