// The form framework's Win32 backend: the window classes, the message loop and the system's
// boxes; the application window, the form and its controls are in the files beside this one.
#include "platform/forms/Backend.h"
#include "platform/forms/win32/Window.h"

#include "platform/os/win32/LateBound.h"
#include "platform/os/win32/WideText.h"

#include <windows.h>
#include <commctrl.h>

#include <memory>

namespace tavrel::platform {
namespace {

// The top-level window of a window. GetAncestor(GA_ROOT) says the same, but Windows 95 and NT 4.0
// lack it.
HWND RootOf(HWND hwnd) {
  while (hwnd && (::GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) hwnd = ::GetParent(hwnd);
  return hwnd;
}

bool IsButton(HWND hwnd) {
  wchar_t className[16] = {};
  ::GetClassNameW(hwnd, className, 16);
  return ::lstrcmpiW(className, L"BUTTON") == 0;
}

}  // namespace

class Win32Backend final : public WindowBackend {
 public:
  bool Initialize() override;
  std::unique_ptr<FormPeer> CreateForm() override;
  void RunMessageLoop() override;
  void QuitMessageLoop() override;
  void ShowErrorBox(const std::string& caption, const std::string& text) override;
  void OpenWebAddress(const std::string& address) override;
  void Shutdown() override;
};

bool Win32Backend::Initialize() {
  // Loads the common controls library, whose version 6 (named in the manifest) draws the native
  // controls with the system's visual style.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &win32::FormProcedure;
  windowClass.hInstance = win32::Instance();
  windowClass.hIcon = ::LoadIconW(win32::Instance(), L"MAINICON");
  windowClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = win32::kFormClass;
  if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return false;
  windowClass.lpfnWndProc = &win32::ApplicationProcedure;
  windowClass.hbrBackground = nullptr;
  windowClass.lpszClassName = win32::kApplicationClass;
  if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return false;
  return win32::OpenApplicationWindow();
}

std::unique_ptr<FormPeer> Win32Backend::CreateForm() {
  return win32::CreateFormPeer();
}

void Win32Backend::RunMessageLoop() {
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    HWND root = RootOf(msg.hwnd);
    // Enter presses the focused button, as Space does; the dialog manager alone would send the
    // window a default-button command instead.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && IsButton(msg.hwnd)) {
      ::SendMessageW(msg.hwnd, BM_CLICK, 0, 0);
      continue;
    }
    if (root && ::IsDialogMessageW(root, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

void Win32Backend::QuitMessageLoop() {
  ::PostQuitMessage(0);
}

void Win32Backend::ShowErrorBox(const std::string& caption, const std::string& text) {
  ::MessageBoxW(::GetActiveWindow(), Wide(text).c_str(), Wide(caption).c_str(),
                MB_OK | MB_ICONERROR);
}

void Win32Backend::Shutdown() {
  win32::CloseApplicationWindow();
}

void Win32Backend::OpenWebAddress(const std::string& address) {
  // The shell is loaded for the click (see LateBound.h).
  if (const auto shellExecute = LateShellExecuteW())
    shellExecute(nullptr, nullptr, Wide(address).c_str(), nullptr, nullptr, SW_SHOW);
}

WindowBackend* ConnectWindowBackend() {
  static Win32Backend backend;
  return &backend;
}

WindowBackend* ConnectKeeperBackend() {
  return ConnectWindowBackend();
}

}  // namespace tavrel::platform
