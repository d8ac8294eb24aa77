// The Win32 backend's application window: the program's taskbar button, and its forms' owner.
#include "platform/forms/win32/Window.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace tavrel::platform::win32 {
namespace {

struct WindowDeleter {
  void operator()(HWND hwnd) const { ::DestroyWindow(hwnd); }
};
using WindowHandle = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter>;

// The application window (see Window.h) and what it keeps of its forms.
struct AppWindowState {
  WindowHandle window;
  HWND lastActive = nullptr;  // the form the activation goes back to
  std::vector<HWND> hidden;   // the forms hidden while the application is minimised
};
AppWindowState gApplication;

// Posted to the application window when it is activated; passes the activation on to its form.
constexpr UINT kActivateForm = WM_APP + 1;

// The window to activate for the application: the last active form's last active popup (an
// error box it shows, say), or nothing.
HWND FormToActivate() {
  HWND form = gApplication.lastActive;
  if (!form || !::IsWindow(form) || !::IsWindowVisible(form)) return nullptr;
  return ::GetLastActivePopup(form);
}

BOOL CALLBACK CollectShownForm(HWND hwnd, LPARAM) {
  if (::GetWindow(hwnd, GW_OWNER) == gApplication.window.get() && ::IsWindowVisible(hwnd))
    gApplication.hidden.push_back(hwnd);
  return TRUE;
}

void RestoreApplication() {
  ::ShowWindow(gApplication.window.get(), SW_RESTORE);
  for (HWND form : gApplication.hidden)
    if (::IsWindow(form)) ::ShowWindow(form, SW_SHOWNA);
  gApplication.hidden.clear();
  if (HWND form = FormToActivate()) {
    ::SetForegroundWindow(form);
    ::SetActiveWindow(form);
  }
}

}  // namespace

void MinimizeApplication() {
  HWND application = gApplication.window.get();
  if (::IsIconic(application)) return;
  gApplication.hidden.clear();
  ::EnumThreadWindows(::GetCurrentThreadId(), CollectShownForm, 0);
  for (HWND form : gApplication.hidden) ::ShowWindow(form, SW_HIDE);
  ::ShowWindow(application, SW_MINIMIZE);
}

LRESULT CALLBACK ApplicationProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSCOMMAND:
      // The taskbar button's menu and clicks, and the forms' minimise boxes, come here.
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
          MinimizeApplication();
          return 0;
        case SC_RESTORE:
          RestoreApplication();
          return 0;
        case SC_CLOSE:
          if (HWND form = gApplication.lastActive; form && ::IsWindow(form))
            ::PostMessageW(form, WM_CLOSE, 0, 0);
          return 0;
      }
      break;
    case WM_CLOSE:
      // Closing the program is its forms' business.
      return 0;
    case WM_ACTIVATE:
      // Alt+Tab and the taskbar button activate this window; its form is the one to use. Posted,
      // as activating another window from inside an activation is refused.
      if (LOWORD(wParam) != WA_INACTIVE && !::IsIconic(hwnd))
        ::PostMessageW(hwnd, kActivateForm, 0, 0);
      break;
    case kActivateForm:
      if (::GetActiveWindow() == hwnd)
        if (HWND form = FormToActivate()) ::SetActiveWindow(form);
      return 0;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

bool OpenApplicationWindow() {
  if (!gApplication.window) {
    // A visible window gets a taskbar button when it is unowned and no tool window; this one is
    // of no size, at the screen's centre, where a minimised or restored window animates from.
    gApplication.window.reset(
        ::CreateWindowExW(0, kApplicationClass, L"",
                          WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                          ::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2,
                          0, 0, nullptr, nullptr, Instance(), nullptr));
  }
  return gApplication.window != nullptr;
}

void CloseApplicationWindow() {
  gApplication.hidden.clear();
  gApplication.lastActive = nullptr;
  gApplication.window.reset();
}

HWND ApplicationWindow() {
  return gApplication.window.get();
}

void FormActivated(HWND form) {
  gApplication.lastActive = form;
}

void FormDestroyed(HWND form) {
  if (gApplication.lastActive == form) gApplication.lastActive = nullptr;
}

}  // namespace tavrel::platform::win32
