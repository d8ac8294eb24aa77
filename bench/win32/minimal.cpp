// The Win32 floor for the start-up benchmark: the least a Win32 program does to show a code in a
// window shaped like the main window (same title, same outer size, one EDIT control). Built a
// second time with BENCH_PROGRAM_IMPORTS and the program's manifest, it also loads the libraries
// the program loads at start-up (common controls 6, the shell), to show what they alone cost.
#include <windows.h>
#ifdef BENCH_PROGRAM_IMPORTS
#include <commctrl.h>
#include <shellapi.h>
#endif

namespace {

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = "MinimalCodeWindow";
  if (!RegisterClassA(&windowClass)) return 1;
#ifdef BENCH_PROGRAM_IMPORTS
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  // Never true, but the compiler cannot know: the import stays, the call never happens.
  if (show < 0) ShellExecuteA(nullptr, nullptr, "", nullptr, nullptr, SW_SHOW);
#endif

  constexpr int kWidth = 496;
  constexpr int kHeight = 222;
  const int left = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
  // The title in code page 1252, as the program's own is.
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, "Generador de C\363digos",
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, left, top,
                                kWidth, kHeight, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "1A2B4D",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 248, 72, 210, 21,
                              window, nullptr, instance, nullptr);
  SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  ShowWindow(window, show);
  UpdateWindow(window);
  SetFocus(edit);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageA(window, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return static_cast<int>(message.wParam);
}
