// Windows test program: waits for a visible top-level window with the title given, prints its
// class name and the text of each of its child windows, one a line in UTF-8, then closes it and
// prints the exit status of the program that showed it. The tests of the program started
// without a console read its message box and its main window with it.
// Usage: top_window_probe TITLE [SECONDS [TEXT]]: with TEXT, also waits until a child window
// shows it (a window fills its controls after it appears). Exits 1 when that does not happen in
// time.
#include "tests/support/win32/WideUtf8.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using tavrel::test::Utf8;

// The window's text as it shows it. GetWindowText would give another process's edit box's first
// text only, so the window is asked itself.
std::wstring TextOf(HWND window) {
  constexpr UINT kFlags = SMTO_ABORTIFHUNG;
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, kFlags, 5000, &length)) return {};
  std::vector<wchar_t> buffer(length + 1);
  DWORD_PTR copied = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(),
                             reinterpret_cast<LPARAM>(buffer.data()), kFlags, 5000, &copied))
    return {};
  return std::wstring(buffer.data(), std::min<std::size_t>(copied, length));
}

struct Search {
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK FindTitled(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (::IsWindowVisible(window) && TextOf(window) == search->title) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

struct ChildSearch {
  std::wstring text;
  bool found = false;
};

BOOL CALLBACK FindChildText(HWND child, LPARAM data) {
  auto* search = reinterpret_cast<ChildSearch*>(data);
  search->found = search->found || TextOf(child) == search->text;
  return !search->found;
}

// A message box ends with its OK button; a main window with WM_CLOSE.
void Close(HWND window) {
  wchar_t className[64] = {};
  ::GetClassNameW(window, className, 64);
  if (std::wstring(className) == L"#32770")
    ::PostMessageW(window, WM_COMMAND, IDOK, 0);
  else
    ::PostMessageW(window, WM_CLOSE, 0, 0);
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
  wchar_t className[64] = {};
  ::GetClassNameW(child, className, 64);
  std::printf("%s\t%s\n", Utf8(className).c_str(), Utf8(TextOf(child)).c_str());
  return TRUE;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (!argv || argc < 2) {
    std::fputs("usage: top_window_probe TITLE [SECONDS]\n", stderr);
    return 2;
  }
  Search search{argv[1]};
  const DWORD seconds = argc > 2 ? static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)) : 60;
  ChildSearch child{argc > 3 ? argv[3] : L""};
  ::LocalFree(argv);
  // Polls for the window: the program under test starts on its own, in its own time.
  const DWORD start = ::GetTickCount();
  const auto ready = [&] {
    search.found = nullptr;
    ::EnumWindows(FindTitled, reinterpret_cast<LPARAM>(&search));
    if (!search.found || child.text.empty()) return search.found != nullptr;
    child.found = false;
    ::EnumChildWindows(search.found, FindChildText, reinterpret_cast<LPARAM>(&child));
    return child.found;
  };
  while (!ready()) {
    if (::GetTickCount() - start > seconds * 1000) {
      std::fputs(search.found ? "the window never showed the text\n" : "no such window\n", stderr);
      if (search.found) Close(search.found);  // what the test started ends here too
      return 1;
    }
    ::Sleep(100);
  }
  wchar_t className[64] = {};
  ::GetClassNameW(search.found, className, 64);
  std::printf("window\t%s\n", Utf8(className).c_str());
  ::EnumChildWindows(search.found, PrintChild, 0);

  DWORD processId = 0;
  ::GetWindowThreadProcessId(search.found, &processId);
  const HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, processId);
  Close(search.found);
  DWORD status = 259;  // STILL_ACTIVE
  if (process && ::WaitForSingleObject(process, seconds * 1000) == WAIT_OBJECT_0)
    ::GetExitCodeProcess(process, &status);
  if (process) ::CloseHandle(process);
  std::printf("exit\t%lu\n", static_cast<unsigned long>(status));
  std::fflush(stdout);
  return 0;
}
