// Standard output for the windowed Windows program.
#include "platform/Console.h"

#include <windows.h>

#include <cstdio>

namespace tavrel::platform {

bool AttachOutput() {
  // Output redirected to a file or pipe arrives as inherited handles; keep them as they are.
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output && output != INVALID_HANDLE_VALUE && ::GetFileType(output) != FILE_TYPE_UNKNOWN)
    return true;
  // A windowed program gets no console of its own; one started from a console prints to it.
  // Windows XP brought the call: looked up at run time, so the program still starts on 2000.
  using AttachConsoleFn = BOOL(WINAPI*)(DWORD);
  const auto attachConsole = reinterpret_cast<AttachConsoleFn>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "AttachConsole")));
  if (!attachConsole || !attachConsole(ATTACH_PARENT_PROCESS)) return false;
  std::FILE* ignored = nullptr;
  ignored = std::freopen("CONOUT$", "w", stdout);
  ignored = std::freopen("CONOUT$", "w", stderr);
  (void)ignored;
  return true;
}

std::string ConsoleText(const std::string& ansi) {
  return ansi;
}

}  // namespace tavrel::platform
