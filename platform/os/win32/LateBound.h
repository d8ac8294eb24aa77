// Every Win32 function and library the program looks up at run time instead of importing.
#pragma once

// Each is here with why it is not imported; every other system call is imported, and the checks
// in tests/static/ read the import table.

#include <windows.h>

#include <memory>
#include <type_traits>

namespace tavrel::platform {

// A system library loaded at run time, freed when its owner goes.
struct LibraryDeleter {
  void operator()(HMODULE library) const { ::FreeLibrary(library); }
};
using LibraryHandle = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryDeleter>;

// Each function below answers the system's function, or null where this Windows lacks it.

// kernel32's AttachConsole: Windows XP brought it, so the program still starts on 2000.
using AttachConsoleFunction = BOOL(WINAPI*)(DWORD);
AttachConsoleFunction LateAttachConsole();

// user32's GetDpiForWindow: Windows 10 (1607) brought it, with per-monitor DPI.
using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
GetDpiForWindowFunction LateGetDpiForWindow();

// user32's AdjustWindowRectExForDpi: Windows 10 (1607) brought it, with per-monitor DPI.
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
AdjustWindowRectExForDpiFunction LateAdjustWindowRectExForDpi();

// shell32's ShellExecuteW. The shell's library is loaded on the first call rather than imported:
// importing it maps it, with the libraries it brings, into every start of the program, for a
// link rarely followed. It stays loaded until the program ends: the shell may go on working for
// a click on threads of its own after the call returns.
using ShellExecuteWFunction = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
ShellExecuteWFunction LateShellExecuteW();

// The print spooler's library (winspool.drv), for the time of a print job; null when it cannot
// be loaded. Loaded for the job rather than imported: importing it has the system set up its
// spooler connection at program start, for a button rarely pressed.
LibraryHandle LoadSpooler();

}  // namespace tavrel::platform
