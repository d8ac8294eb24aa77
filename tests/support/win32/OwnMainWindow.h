// Win32 probes: the main window the probe's own thread made.
#pragma once

#include <windows.h>

#include <string>

namespace tavrel::test {

// EnumThreadWindows' callback: keeps the window of the form's class in `found`. (A lambda cannot
// stand in for it: the callback is stdcall on 32-bit Windows.)
inline BOOL CALLBACK KeepMainWindow(HWND hwnd, LPARAM found) {
  char className[64] = {};
  if (::GetClassNameA(hwnd, className, sizeof className) == 0 ||
      std::string(className) != "TavrelForm")
    return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  return FALSE;
}

// Other tests may show their windows under the same wineserver, so a search by class name alone
// could find one of those; only this thread's form counts.
inline HWND OwnMainWindow() {
  HWND found = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), KeepMainWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace tavrel::test
