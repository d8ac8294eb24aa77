// The Linux program's printing: the printing module (and with it Qt's print support and libcups),
// loaded for the first job.
#include "platform/print/PrintModule.h"

#include "platform/module/linux/ModuleLoader.h"

namespace tavrel::platform {
namespace {

print::DeviceFactory* gPrint = nullptr;

}  // namespace

print::DeviceFactory& PrintModule() {
  if (!gPrint)
    gPrint =
        &LoadModule<print::DeviceFactory>("printing", "tavrel-print.so", "tavrel_print_module");
  return *gPrint;
}

void UsePrintModule(const ModuleInfo<print::DeviceFactory>& info) {
  gPrint = &AcceptModule("printing", "(linked in)", &info);
}

}  // namespace tavrel::platform
