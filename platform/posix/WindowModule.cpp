// The framework's backend calls and the web-address service on Linux, forwarded to the window
// module; the module (and with it Qt) is loaded only when a window is to be shown.
#include "platform/Peer.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/posix/Display.h"
#include "platform/posix/ModuleLoader.h"

#include <cstdio>

namespace tavrel::platform {
namespace {

bool gInitialized = false;

}  // namespace

namespace backend {

bool Initialize() {
  // The window module is there for the times a window can be shown; with no display named at
  // all the program carries on without loading it.
  if (!AnyDisplayNamed(ReadDisplayEnvironment())) return false;
  gInitialized = WindowModule().Initialize();
  return gInitialized;
}

std::unique_ptr<FormPeer> CreateForm() {
  return WindowModule().CreateForm();
}

void RunMessageLoop() {
  WindowModule().RunMessageLoop();
}

void QuitMessageLoop() {
  if (gInitialized) LoadedWindowModule()->QuitMessageLoop();
}

void ShowErrorBox(const std::string& caption, const std::string& text) {
  if (gInitialized) return LoadedWindowModule()->ShowErrorBox(caption, text);
  // No window can be shown: the message goes where a command-line user sees it, escaped, for it
  // may quote text from outside and a terminal obeys control characters.
  std::fprintf(stderr, "%s: %s\n", EscapeControls(caption).c_str(), EscapeControls(text).c_str());
}

void Shutdown() {
  if (gInitialized) LoadedWindowModule()->Shutdown();
  gInitialized = false;
}

}  // namespace backend

void OpenWebAddress(const std::string& address) {
  // Only a shown window has the link that calls this.
  if (gInitialized) LoadedWindowModule()->OpenWebAddress(address);
}

}  // namespace tavrel::platform
