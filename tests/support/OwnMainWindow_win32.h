// Win32 probes: the main window the probe's own thread made.
#pragma once

#include <windows.h>

#include <string>

namespace tavrel::test {

// Other tests may show their windows under the same wineserver, so a search by class name alone
// could find one of those; only this thread's form counts.
inline HWND OwnMainWindow() {
  HWND found = nullptr;
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND hwnd, LPARAM result) -> BOOL {
        char className[64] = {};
        if (::GetClassNameA(hwnd, className, sizeof className) == 0 ||
            std::string(className) != "TavrelForm")
          return TRUE;
        *reinterpret_cast<HWND*>(result) = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace tavrel::test
