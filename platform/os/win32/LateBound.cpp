// The Win32 functions and libraries the program looks up at run time instead of importing.
#include "platform/os/win32/LateBound.h"

namespace tavrel::platform {
namespace {

// `name` from the library `module`, as the function type the caller declares; null when absent.
template <class Function>
Function Lookup(HMODULE module, const char* name) {
  if (!module) return nullptr;
  // Through void*: GetProcAddress's own function type matches none of the real ones.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// kernel32 and user32 are imported, so already loaded: their handles need no freeing.
HMODULE Kernel32() {
  return ::GetModuleHandleA("kernel32.dll");
}

HMODULE User32() {
  return ::GetModuleHandleA("user32.dll");
}

}  // namespace

AttachConsoleFunction LateAttachConsole() {
  return Lookup<AttachConsoleFunction>(Kernel32(), "AttachConsole");
}

GetDpiForWindowFunction LateGetDpiForWindow() {
  static const auto function = Lookup<GetDpiForWindowFunction>(User32(), "GetDpiForWindow");
  return function;
}

AdjustWindowRectExForDpiFunction LateAdjustWindowRectExForDpi() {
  static const auto function =
      Lookup<AdjustWindowRectExForDpiFunction>(User32(), "AdjustWindowRectExForDpi");
  return function;
}

ShellExecuteWFunction LateShellExecuteW() {
  static const LibraryHandle shell(::LoadLibraryA("shell32.dll"));
  return Lookup<ShellExecuteWFunction>(shell.get(), "ShellExecuteW");
}

LibraryHandle LoadSpooler() {
  return LibraryHandle(::LoadLibraryA("winspool.drv"));
}

}  // namespace tavrel::platform
