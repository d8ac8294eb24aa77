// The reference for the Windows start-up: the main window written directly with Win32, with the
// same ten controls, texts, fonts, colours, cursor, icon, manifest and tab order, made and
// captioned through the UTF-16 calls as the program makes them, centred, and the code read with
// the same GetVolumeInformation call. What the program takes beyond this is what its form
// framework, its description and its version resource cost. Built a second time with
// BENCH_READ_VERSION, it also reads its own version resource at start-up through version.dll, as
// the program's TExeInfo does, to show what that alone costs.
#include <windows.h>
#include <commctrl.h>

#include <cwchar>
#include <memory>

namespace {

constexpr int kDesignDpi = 96;
constexpr int kWidth = 496;  // outer size at 96 dpi, as the program stores it
constexpr int kHeight = 222;
int gDpi = kDesignDpi;
HWND gEdit = nullptr;
HWND gLink = nullptr;

int Scaled(int pixels) {
  return ::MulDiv(pixels, gDpi, kDesignDpi);
}

// The code from the volume serial of the Windows directory's drive: the first four and the last
// two hexadecimal digits.
void MachineCode(wchar_t code[7]) {
  wchar_t windir[MAX_PATH] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"windir", windir, MAX_PATH);
  wchar_t root[4] = {};
  if (length >= 3 && length < MAX_PATH) std::wcsncpy(root, windir, 3);
  DWORD serial = 0, maxComponentLength = 0, flags = 0;
  ::GetVolumeInformationW(root, nullptr, 0, &serial, &maxComponentLength, &flags, nullptr, 0);
  static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  for (int i = 0; i < 4; ++i) code[i] = kHex[(serial >> (28 - 4 * i)) & 0xF];
  code[4] = kHex[(serial >> 4) & 0xF];
  code[5] = kHex[serial & 0xF];
  code[6] = L'\0';
}

HFONT Font(int height, bool bold, bool underline) {
  return ::CreateFontW(-Scaled(height), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, underline,
                       FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
}

struct FontDeleter {
  void operator()(HFONT font) const { ::DeleteObject(font); }
};
// The controls' fonts, which live as long as the window (a fixed table: the reference, like the
// program, pulls in none of the C++ library's exception support).
std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter> gFonts[10];
int gFontCount = 0;

HWND Control(HWND parent, DWORD exStyle, const wchar_t* windowClass, const wchar_t* text,
             DWORD style, int left, int top, int width, int height, int font, bool bold = false,
             bool underline = false) {
  static int nextId = 100;
  HWND control = ::CreateWindowExW(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style,
                                   Scaled(left), Scaled(top), Scaled(width), Scaled(height), parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)),
                                   ::GetModuleHandleW(nullptr), nullptr);
  auto& created = gFonts[gFontCount++];
  created.reset(Font(font, bold, underline));
  ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(created.get()), FALSE);
  return control;
}

HWND Label(HWND parent, const wchar_t* text, int left, int top, int width, int height, int font,
           bool bold = false, bool underline = false) {
  return Control(parent, 0, L"STATIC", text, SS_LEFTNOWORDWRAP | SS_NOTIFY, left, top, width,
                 height, font, bold, underline);
}

HWND Button(HWND parent, const wchar_t* text, int left) {
  return Control(parent, 0, L"BUTTON", text, WS_TABSTOP | BS_PUSHBUTTON, left, 120, 75, 25, 11);
}

// The shell is loaded on the link's first click, as the program loads it: at start-up it would
// map shell32 and its companions into every run.
void OpenLink() {
  using ShellExecuteFn = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
  if (HMODULE shell = ::LoadLibraryW(L"shell32.dll"))
    if (const auto open = reinterpret_cast<ShellExecuteFn>(
            reinterpret_cast<void*>(::GetProcAddress(shell, "ShellExecuteW"))))
      open(nullptr, L"open", L"https://tavrel.es", nullptr, nullptr, SW_SHOWNORMAL);
}

LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (lParam && HIWORD(wParam) == BN_CLICKED) {
        wchar_t text[8] = {};
        ::GetWindowTextW(reinterpret_cast<HWND>(lParam), text, 8);
        if (std::wcscmp(text, L"Salir") == 0 || std::wcscmp(text, L"Exit") == 0)
          ::PostMessageW(window, WM_CLOSE, 0, 0);
        else if (std::wcscmp(text, L"Copia") == 0)
          ::SendMessageW(gEdit, WM_COPY, 0, 0);
        else if (reinterpret_cast<HWND>(lParam) == gLink)
          OpenLink();
      }
      return 0;
    case WM_CTLCOLORSTATIC: {
      auto dc = reinterpret_cast<HDC>(wParam);
      ::SetTextColor(dc, reinterpret_cast<HWND>(lParam) == gLink ? RGB(0, 0, 255)
                                                                 : ::GetSysColor(COLOR_WINDOWTEXT));
      ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == gLink) {
        ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));  // IDC_HAND
        return TRUE;
      }
      break;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

#ifdef BENCH_READ_VERSION
// The company name from the program's own version resource.
bool ReadVersion() {
  wchar_t path[MAX_PATH] = {};
  if (!::GetModuleFileNameW(nullptr, path, MAX_PATH)) return false;
  DWORD handle = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return false;
  const auto block = std::make_unique<unsigned char[]>(size);
  if (!::GetFileVersionInfoW(path, 0, size, block.get())) return false;
  void* value = nullptr;
  UINT length = 0;
  return ::VerQueryValueW(block.get(), L"\\StringFileInfo\\040904E4\\CompanyName", &value,
                          &length) != 0;
}
#endif

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = FormProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = ::LoadIconW(instance, L"MAINICON");
  windowClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = L"SameCodeWindow";
  if (!::RegisterClassExW(&windowClass)) return 1;
  windowClass.lpfnWndProc = ::DefWindowProcW;
  windowClass.hbrBackground = nullptr;
  windowClass.lpszClassName = L"SameCodeApplication";
  if (!::RegisterClassExW(&windowClass)) return 1;

  // The unseen owner that carries the taskbar button, as the program has.
  HWND application =
      ::CreateWindowExW(0, L"SameCodeApplication", L"Tavrel",
                        WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                        ::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 0,
                        0, nullptr, nullptr, instance, nullptr);
  if (HDC screen = ::GetDC(nullptr)) {
    gDpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
  }
  const int width = Scaled(kWidth), height = Scaled(kHeight);
  HWND window = ::CreateWindowExW(
      WS_EX_CONTROLPARENT, L"SameCodeWindow", L"Generador de C\u00f3digos", WS_OVERLAPPEDWINDOW,
      (::GetSystemMetrics(SM_CXSCREEN) - width) / 2, (::GetSystemMetrics(SM_CYSCREEN) - height) / 2,
      width, height, application, nullptr, instance, nullptr);
  if (!window) return 1;

  // Made in tab order (the dialog manager tabs in z-order); the edit box's label just before it,
  // which names it to screen readers.
  Label(window, L"Este programa genera un c\u00f3digo individual para el libro.", 16, 16, 456, 16,
        13);
  Label(window, L"", 32, 33, 423, 16, 13);
  Label(window, L"Generador de C\u00f3digos:", 20, 74, 199, 16, 13, true);
  wchar_t code[7];
  MachineCode(code);
#ifdef BENCH_READ_VERSION
  if (!ReadVersion()) return 1;
#endif
  gEdit = Control(window, WS_EX_CLIENTEDGE, L"EDIT", code, WS_TABSTOP | ES_AUTOHSCROLL, 248, 72,
                  210, 21, 11, true);
  Button(window, L"Copia", 40);
  Button(window, L"Exit", 154);
  Button(window, L"Salir", 384);
  Button(window, L"Print", 269);
  Label(window, L"(c) 2026 Tavrel Books - tavrel.es", 11, 167, 285, 13, 11);
  gLink = Label(window, L"https://tavrel.es", 334, 165, 139, 16, 13, false, true);

  ::ShowWindow(application, SW_SHOWNA);
  ::ShowWindow(window, SW_SHOWNORMAL);
  ::UpdateWindow(window);
  ::SetForegroundWindow(window);
  ::SetFocus(gEdit);
  ::SendMessageW(gEdit, EM_SETSEL, 0, -1);

  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (::IsDialogMessageW(window, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  ::DestroyWindow(application);
  for (auto& font : gFonts) font.reset();
  return static_cast<int>(message.wParam);
}
