// The printing module of the Linux program: loaded for the first print job, or a device factory
// linked in instead.
#pragma once

#include "platform/module/ModuleInfo.h"

namespace tavrel::platform {

// The print devices' factory (platform/print/Device.h); the module's loader only hands it on.
namespace print {
class DeviceFactory;
}  // namespace print

// The printing module's device factory, loaded on the first call. Raises Error (ModuleErrorText's
// message) when the module is missing, untrusted, damaged or from another build.
print::DeviceFactory& PrintModule();

// Takes a device factory linked into the program instead of loading the printing module (test
// programs), after the same checks a loaded module passes. Raises Error when it is refused.
void UsePrintModule(const ModuleInfo<print::DeviceFactory>& info);

}  // namespace tavrel::platform
