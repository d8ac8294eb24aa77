// The printing module of the Linux program, and a device factory linked in instead.
#pragma once

#include "platform/print/Device.h"

namespace tavrel::platform {

// Takes a device factory linked into the program instead of loading the printing module (test
// programs), after the same checks a loaded module passes. Raises Error when it is refused.
void UsePrintModule(const PrintModuleInfo& info);

}  // namespace tavrel::platform
