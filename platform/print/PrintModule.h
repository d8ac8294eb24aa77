// The Linux program's printing module: its entry point, and the program's side that loads it on
// the first job (or takes a device factory linked in instead). Linux code alone includes it; the
// Windows program prints through its own device.
#pragma once

#include "platform/module/ModuleInfo.h"
#include "platform/print/Device.h"

namespace tavrel::platform {

using PrintModuleInfo = ModuleInfo<print::DeviceFactory>;

// Finds, checks and holds open the printing module, without loading it; what it finds wrong is
// kept for the first PrintModule call. Does nothing once a module is loaded or held.
void HoldPrintModule() noexcept;

// The printing module's device factory, loaded on the first call: from the file HoldPrintModule
// holds open, or else found by its path now. Raises Error (ModuleErrorText's message) when the
// module is missing, untrusted, damaged or from another build.
print::DeviceFactory& PrintModule();

// Takes a device factory linked into the program instead of loading the printing module (test
// programs), after the same checks a loaded module passes. Raises Error when it is refused.
void UsePrintModule(const PrintModuleInfo& info);

}  // namespace tavrel::platform

// The printing module's one exported function.
extern "C" const tavrel::platform::PrintModuleInfo* tavrel_print_module();
