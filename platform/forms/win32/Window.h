// What the files of the Win32 window backend share: the window classes, the design DPI, window
// text, the application window as its forms use it, and the control peers as their form sees them.
#pragma once

#include "platform/forms/Backend.h"

#include "platform/os/win32/WideText.h"

#include <windows.h>

#include <memory>
#include <string>

namespace tavrel::platform::win32 {

// Every window is a Unicode window, made and captioned through the "W" calls, so that its text
// is right whatever the system's ANSI code page.
inline constexpr wchar_t kFormClass[] = L"TavrelForm";
inline constexpr wchar_t kApplicationClass[] = L"TavrelApplication";

inline HINSTANCE Instance() {
  return ::GetModuleHandleW(nullptr);
}

// Layouts and fonts are designed at 96 dots per inch.
inline constexpr int kDesignDpi = 96;

inline std::string WindowText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return FromWide(text);
}

inline void SetWindowText(HWND hwnd, const std::string& text) {
  ::SetWindowTextW(hwnd, Wide(text).c_str());
}

// The application window (AppWindow.cpp). Never seen itself (it has no size), it carries the
// program's taskbar button and Alt+Tab entry, captioned with the application's title, and owns
// every form, which have none of their own as owned windows. Minimising a form minimises the
// application: the forms are hidden until the button restores them.
LRESULT CALLBACK ApplicationProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool OpenApplicationWindow();   // once its class is registered; true when it is there
void CloseApplicationWindow();  // and forget its forms
HWND ApplicationWindow();       // null before it is opened
void MinimizeApplication();
void FormActivated(HWND form);  // the form the application's activation goes back to
void FormDestroyed(HWND form);

// The form's window (FormPeer.cpp).
LRESULT CALLBACK FormProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
std::unique_ptr<FormPeer> CreateFormPeer();

// What the controls share of their window.
struct WindowState {
  int dpi = kDesignDpi;
};

// The control peers (ControlPeers.cpp), with what the form's window procedure needs of each.
class ChildPeer {
 public:
  virtual ~ChildPeer() = default;
  virtual void Clicked() = 0;
  virtual void Rescale() = 0;  // the window's DPI changed
  COLORREF textColor = 0;
  Cursor cursor = Cursor::Default;
};

// The peer of one of the program's controls; null for any other window, the form included.
ChildPeer* ChildOf(HWND hwnd);

// The window of one of these peers; null for any other peer.
HWND HandleOf(WidgetPeer* peer);

// `window` outlives the control made in `parent`; `id` is its command identifier.
std::unique_ptr<WidgetPeer> CreateLabelPeer(HWND parent, const WindowState& window, int id);
std::unique_ptr<WidgetPeer> CreateButtonPeer(HWND parent, const WindowState& window, int id);
std::unique_ptr<EditPeer> CreateEditPeer(HWND parent, const WindowState& window, int id);

}  // namespace tavrel::platform::win32
