// The Linux program's window backend: the window module, loaded (and with it Qt) only when a
// window is to be shown.
#include "platform/forms/WindowModule.h"

#include "platform/module/linux/ModuleLoader.h"
#include "platform/os/linux/Display.h"

namespace tavrel::platform {
namespace {

WindowBackend* gWindow = nullptr;

}  // namespace

WindowBackend* ConnectWindowBackend() {
  // The module is there for the times a window can be shown; with no display named at all the
  // program carries on without loading it.
  if (!gWindow && !AnyDisplayNamed(ReadDisplayEnvironment())) return nullptr;
  if (!gWindow)
    gWindow = &LoadModule<WindowBackend>("window", "tavrel-window.so", "tavrel_window_module");
  return gWindow;
}

WindowBackend* ConnectKeeperBackend() {
  if (!gWindow) {
    OpenedModule module = OpenHandedModule("window", kKeeperModuleDescriptor);
    gWindow = &LoadModule<WindowBackend>("window", module, "tavrel_window_module");
  }
  return gWindow;
}

WindowBackend* LoadedWindowModule() {
  return gWindow;
}

void UseWindowModule(const ModuleInfo<WindowBackend>& info) {
  gWindow = &AcceptModule("window", "(linked in)", &info);
}

}  // namespace tavrel::platform
