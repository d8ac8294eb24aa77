// Opening a web address through the shell.
#include "platform/Shell.h"

#include "platform/win32/Library.h"
#include "platform/win32/WideText.h"

#include <windows.h>
#include <shellapi.h>

namespace tavrel::platform {

void OpenWebAddress(const std::string& address) {
  // The shell's library is loaded for the click rather than imported: importing it maps it, with
  // the libraries it brings, into every start of the program, for a link rarely followed.
  // Kept until the program ends: the shell may go on working for the click on threads of its own
  // after the call returns.
  static const LibraryHandle shell(::LoadLibraryA("shell32.dll"));
  if (!shell) return;
  const auto shellExecute = reinterpret_cast<decltype(&::ShellExecuteW)>(
      reinterpret_cast<void*>(::GetProcAddress(shell.get(), "ShellExecuteW")));
  if (shellExecute)
    shellExecute(nullptr, nullptr, Wide(address).c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace tavrel::platform
