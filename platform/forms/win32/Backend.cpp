// The form framework's Win32 backend: native windows and EDIT, BUTTON and STATIC controls.
#include "platform/forms/Backend.h"

#include "platform/os/win32/GdiObject.h"
#include "platform/os/win32/LateBound.h"
#include "platform/os/win32/WideText.h"

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <vector>

namespace tavrel::platform {
namespace {

// Every window is a Unicode window, made and captioned through the "W" calls, so that its text
// is right whatever the system's ANSI code page.
constexpr wchar_t kFormClass[] = L"TavrelForm";
constexpr wchar_t kApplicationClass[] = L"TavrelApplication";

HINSTANCE Instance() {
  return ::GetModuleHandleW(nullptr);
}

// Layouts and fonts are designed at 96 dots per inch.
constexpr int kDesignDpi = 96;

int SystemDpi() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : kDesignDpi;
  if (screen) ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDesignDpi;
}

// The DPI a window is shown at: its monitor's where the system knows per-monitor DPI (Windows 10
// and later), else the system's.
int WindowDpi(HWND hwnd) {
  const auto getDpiForWindow = LateGetDpiForWindow();
  if (getDpiForWindow && hwnd)
    if (const UINT dpi = getDpiForWindow(hwnd)) return static_cast<int>(dpi);
  return SystemDpi();
}

COLORREF ToColorRef(Color color) {
  switch (color.role) {
    case Color::Role::ButtonFace:
      return ::GetSysColor(COLOR_BTNFACE);
    case Color::Role::WindowText:
      return ::GetSysColor(COLOR_WINDOWTEXT);
    case Color::Role::Window:
      return ::GetSysColor(COLOR_WINDOW);
    case Color::Role::Rgb:
      return RGB((color.rgb >> 16) & 0xFF, (color.rgb >> 8) & 0xFF, color.rgb & 0xFF);
  }
  return 0;
}

std::string WindowText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return FromWide(text);
}

void SetWindowText(HWND hwnd, const std::string& text) {
  ::SetWindowTextW(hwnd, Wide(text).c_str());
}

struct WindowDeleter {
  void operator()(HWND hwnd) const { ::DestroyWindow(hwnd); }
};
using WindowHandle = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter>;

// The application window. Never seen itself (it has no size), it carries the program's taskbar
// button and Alt+Tab entry, captioned with the application's title, and owns every form, which
// have none of their own as owned windows. Minimising a form minimises the application: the
// forms are hidden until the button restores them.
struct ApplicationWindow {
  WindowHandle window;
  HWND lastActive = nullptr;  // the form the activation goes back to
  std::vector<HWND> hidden;   // the forms hidden while the application is minimised
};
ApplicationWindow gApplication;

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

void MinimizeApplication() {
  HWND application = gApplication.window.get();
  if (::IsIconic(application)) return;
  gApplication.hidden.clear();
  ::EnumThreadWindows(::GetCurrentThreadId(), CollectShownForm, 0);
  for (HWND form : gApplication.hidden) ::ShowWindow(form, SW_HIDE);
  ::ShowWindow(application, SW_MINIMIZE);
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

// What the controls share of their window.
struct WindowState {
  int dpi = kDesignDpi;
};

// What the form's window procedure needs of every child control.
class ChildPeer {
 public:
  virtual ~ChildPeer() = default;
  virtual void Clicked() = 0;
  virtual void Rescale() = 0;  // the window's DPI changed
  COLORREF textColor = 0;
  Cursor cursor = Cursor::Default;
};

// A control's peer is kept under a property of its own: GWLP_USERDATA of the form holds the form's
// peer, and a message about "a window" (WM_SETCURSOR's wParam) may name the form itself.
constexpr wchar_t kControlProperty[] = L"TavrelControl";

// The peer of one of the program's controls; null for any other window, the form included.
ChildPeer* ChildOf(HWND hwnd) {
  return static_cast<ChildPeer*>(::GetPropW(hwnd, kControlProperty));
}

template <class Base>
class Win32Peer : public Base, public ChildPeer {
 public:
  ~Win32Peer() override {
    if (!hwnd_) return;
    ::RemovePropW(hwnd_, kControlProperty);
    ::DestroyWindow(hwnd_);
  }
  void SetBounds(const Bounds& b) override {
    bounds_ = b;
    ::MoveWindow(hwnd_, Scaled(b.left), Scaled(b.top), Scaled(b.width), Scaled(b.height), TRUE);
  }
  void SetText(const std::string& text) override { SetWindowText(hwnd_, text); }
  std::string Text() const override { return WindowText(hwnd_); }
  void SetFont(const Font& font) override {
    logicalFont_ = font;
    textColor = ToColorRef(font.color);
    ApplyFont();
  }
  void ApplyFont() {
    const Font& font = logicalFont_;
    FontHandle created(::CreateFontW(
        Scaled(font.height), 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic, font.underline,
        font.strikeOut, static_cast<BYTE>(font.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
        DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Wide(font.name).c_str()));
    ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(created.get()), TRUE);
    font_ = std::move(created);  // the control uses the font until it gets another one
    ::InvalidateRect(hwnd_, nullptr, TRUE);
  }
  void SetColor(Color) override {}
  void SetCursor(Cursor c) override { cursor = c; }
  void Focus() override { ::SetFocus(hwnd_); }
  bool Focused() const override { return ::GetFocus() == hwnd_; }
  void Clicked() override {
    if (this->onClick) this->onClick();
  }
  void Rescale() override {
    SetBounds(bounds_);
    ApplyFont();
  }
  HWND Handle() const { return hwnd_; }

 protected:
  void Create(HWND parent, const WindowState& window, DWORD exStyle, const wchar_t* windowClass,
              DWORD style, int id) {
    window_ = &window;
    hwnd_ = ::CreateWindowExW(exStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                              parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(),
                              nullptr);
    ::SetPropW(hwnd_, kControlProperty, static_cast<ChildPeer*>(this));
  }
  int Scaled(int designPixels) const { return ::MulDiv(designPixels, window_->dpi, kDesignDpi); }

  HWND hwnd_ = nullptr;
  const WindowState* window_ = nullptr;  // the window's, which outlives its controls
  Bounds bounds_;                        // at 96 dpi
  Font logicalFont_;                     // at 96 dpi
  FontHandle font_;
};

class LabelPeer : public Win32Peer<WidgetPeer> {
 public:
  LabelPeer(HWND parent, const WindowState& window, int id) {
    Create(parent, window, 0, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOTIFY, id);
  }
};

class ButtonPeer : public Win32Peer<WidgetPeer> {
 public:
  ButtonPeer(HWND parent, const WindowState& window, int id) {
    Create(parent, window, 0, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, id);
  }
};

class EditBoxPeer : public Win32Peer<EditPeer> {
 public:
  EditBoxPeer(HWND parent, const WindowState& window, int id) {
    Create(parent, window, WS_EX_CLIENTEDGE, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, id);
    ::SetPropW(hwnd_, kEditProperty, this);
    original_ = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure)));
  }
  ~EditBoxPeer() override {
    ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
    ::RemovePropW(hwnd_, kEditProperty);
  }
  int SelStart() const override {
    DWORD start = 0, end = 0;
    ::SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(start);
  }
  int SelLength() const override {
    DWORD start = 0, end = 0;
    ::SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end - start);
  }
  void SetSelection(int start, int length) override {
    ::SendMessageW(hwnd_, EM_SETSEL, start, start + length);
  }
  void CopyToClipboard() override { ::SendMessageW(hwnd_, WM_COPY, 0, 0); }

 private:
  // The native edit box keeps its selection, hidden, while unfocused; it does not select its
  // text on focus by itself, which the subclass adds for every focus but a mouse click's.
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<EditBoxPeer*>(::GetPropW(hwnd, kEditProperty));
    if (message == WM_LBUTTONDOWN) {
      self->mouseDown_ = true;
      const LRESULT result = ::CallWindowProcW(self->original_, hwnd, message, wParam, lParam);
      self->mouseDown_ = false;
      return result;
    }
    const LRESULT result = ::CallWindowProcW(self->original_, hwnd, message, wParam, lParam);
    if (message == WM_SETFOCUS && !self->mouseDown_) ::SendMessageW(hwnd, EM_SETSEL, 0, -1);
    return result;
  }

  static constexpr wchar_t kEditProperty[] = L"TavrelEdit";

  WNDPROC original_ = nullptr;
  bool mouseDown_ = false;
};

class WindowPeer : public FormPeer {
 public:
  WindowPeer() {
    // Owned by the application window, whose taskbar button stands for it.
    hwnd_ = ::CreateWindowExW(kExStyle, kFormClass, L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                              gApplication.window.get(), nullptr, Instance(), this);
    state_.dpi = WindowDpi(hwnd_);
  }
  ~WindowPeer() override {
    onClosed = nullptr;  // the owner is going away; its close handler must not run
    if (hwnd_) ::DestroyWindow(hwnd_);
  }

  void SetBounds(const Bounds& b) override {
    // The stored size is the outer size at 96 dpi: its client area is what scales with the DPI,
    // and the frame is whatever the system draws at the window's DPI.
    const SIZE frame = FrameSize(state_.dpi);
    const SIZE designFrame = FrameSize(kDesignDpi);
    const int width = ::MulDiv(b.width - designFrame.cx, state_.dpi, kDesignDpi) + frame.cx;
    const int height = ::MulDiv(b.height - designFrame.cy, state_.dpi, kDesignDpi) + frame.cy;
    ::MoveWindow(hwnd_, b.left, b.top, width, height, TRUE);
  }
  void SetText(const std::string& text) override { SetWindowText(hwnd_, text); }
  std::string Text() const override { return WindowText(hwnd_); }
  void SetApplicationTitle(const std::string& title) override {
    if (gApplication.window) SetWindowText(gApplication.window.get(), title);
  }
  void SetFont(const Font&) override {}
  void SetColor(Color) override {}
  void SetCursor(Cursor) override {}
  void Focus() override { ::SetFocus(hwnd_); }
  bool Focused() const override { return ::GetFocus() == hwnd_; }

  std::unique_ptr<WidgetPeer> CreateLabel() override {
    return std::make_unique<LabelPeer>(hwnd_, state_, nextId_++);
  }
  std::unique_ptr<WidgetPeer> CreateButton() override {
    return std::make_unique<ButtonPeer>(hwnd_, state_, nextId_++);
  }
  std::unique_ptr<EditPeer> CreateEdit() override {
    return std::make_unique<EditBoxPeer>(hwnd_, state_, nextId_++);
  }

  void SetFocusOrder(const std::vector<WidgetPeer*>& order) override {
    // The dialog manager tabs through child windows in z-order, so the focus order is set by
    // sending each control to the bottom in turn.
    order_.clear();
    for (WidgetPeer* peer : order) {
      HWND child = HandleOf(peer);
      order_.push_back(child);
      ::SetWindowPos(child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }

  void SetLabelFor(WidgetPeer& label, WidgetPeer& control) override {
    // Accessibility (MSAA) names an edit box after the static text just before it in the child
    // order; the dialog manager tabs over statics, so moving the label keeps the focus order.
    HWND labelWindow = HandleOf(&label), controlWindow = HandleOf(&control);
    if (!labelWindow || !controlWindow) return;
    HWND before = ::GetWindow(controlWindow, GW_HWNDPREV);
    if (before == labelWindow) return;
    ::SetWindowPos(labelWindow, before ? before : HWND_TOP, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }

  void Show(bool centerOnScreen) override {
    if (centerOnScreen) {
      RECT r{};
      ::GetWindowRect(hwnd_, &r);
      const int width = r.right - r.left, height = r.bottom - r.top;
      ::MoveWindow(hwnd_, (::GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                   (::GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, FALSE);
    }
    // The taskbar button comes with the first form shown.
    if (HWND application = gApplication.window.get();
        application && !::IsWindowVisible(application))
      ::ShowWindow(application, SW_SHOWNA);
    ::ShowWindow(hwnd_, SW_SHOWNORMAL);
    ::UpdateWindow(hwnd_);
    ::SetForegroundWindow(hwnd_);
  }
  void Close() override { ::SendMessageW(hwnd_, WM_CLOSE, 0, 0); }
  bool Visible() const override { return hwnd_ && ::IsWindowVisible(hwnd_); }

  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static HWND HandleOf(WidgetPeer* peer) {
    if (auto* p = dynamic_cast<Win32Peer<WidgetPeer>*>(peer)) return p->Handle();
    if (auto* p = dynamic_cast<Win32Peer<EditPeer>*>(peer)) return p->Handle();
    return nullptr;
  }

  static constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
  static constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

  // The frame around the client area at a DPI: exact where the system can say (Windows 10),
  // else the frame at the system's DPI, scaled.
  static SIZE FrameSize(int dpi) {
    const auto adjustForDpi = LateAdjustWindowRectExForDpi();
    RECT r{0, 0, 0, 0};
    if (adjustForDpi) {
      adjustForDpi(&r, kStyle, FALSE, kExStyle, static_cast<UINT>(dpi));
      return {r.right - r.left, r.bottom - r.top};
    }
    ::AdjustWindowRectEx(&r, kStyle, FALSE, kExStyle);
    const int system = SystemDpi();
    return {::MulDiv(r.right - r.left, dpi, system), ::MulDiv(r.bottom - r.top, dpi, system)};
  }

  // Rescales every control after the window moved to a monitor of another DPI.
  void DpiChanged(int dpi, const RECT& suggested) {
    state_.dpi = dpi;
    for (HWND child = ::GetWindow(hwnd_, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
      if (ChildPeer* peer = ChildOf(child)) peer->Rescale();
    ::SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_DPICHANGED:
        DpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
      case WM_COMMAND:
        // Clicks of buttons and of labels (SS_NOTIFY) both arrive as notification 0; the
        // dialog manager's own IDOK/IDCANCEL commands come without a control and are ignored.
        if (lParam && HIWORD(wParam) == BN_CLICKED) {
          if (ChildPeer* child = ChildOf(reinterpret_cast<HWND>(lParam))) child->Clicked();
        }
        return 0;
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLOREDIT:
        if (ChildPeer* child = ChildOf(reinterpret_cast<HWND>(lParam))) {
          auto dc = reinterpret_cast<HDC>(wParam);
          ::SetTextColor(dc, child->textColor);
          if (message == WM_CTLCOLORSTATIC) {
            ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
          }
          ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
          return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
        }
        break;
      case WM_SETCURSOR:
        if (ChildPeer* child = ChildOf(reinterpret_cast<HWND>(wParam));
            child && child->cursor == Cursor::HandPoint) {
          ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));  // IDC_HAND
          return TRUE;
        }
        break;
      case WM_SYSCOMMAND:
        // A form is minimised as the application: see ApplicationWindow.
        if ((wParam & 0xFFF0) == SC_MINIMIZE && gApplication.window) {
          MinimizeApplication();
          return 0;
        }
        break;
      case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) gApplication.lastActive = hwnd_;
        if (LOWORD(wParam) == WA_INACTIVE) {
          lastFocus_ = ::GetFocus();
        } else if (lastFocus_ && ::IsChild(hwnd_, lastFocus_)) {
          ::SetFocus(lastFocus_);
        } else if (!order_.empty()) {
          ::SetFocus(order_.front());
        }
        return 0;
      case WM_CLOSE:
        ::DestroyWindow(hwnd_);
        return 0;
      case WM_DESTROY:
        if (gApplication.lastActive == hwnd_) gApplication.lastActive = nullptr;
        hwnd_ = nullptr;
        if (onClosed) onClosed();
        return 0;
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
  }

  HWND hwnd_ = nullptr;
  WindowState state_;
  HWND lastFocus_ = nullptr;
  std::vector<HWND> order_;
  int nextId_ = 100;  // clear of IDOK and IDCANCEL, which the dialog manager sends
};

LRESULT CALLBACK WindowPeer::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<WindowPeer*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<WindowPeer*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self || !self->hwnd_) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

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
  windowClass.lpfnWndProc = &WindowPeer::Procedure;
  windowClass.hInstance = Instance();
  windowClass.hIcon = ::LoadIconW(Instance(), L"MAINICON");
  windowClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kFormClass;
  if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return false;
  windowClass.lpfnWndProc = &ApplicationProcedure;
  windowClass.hbrBackground = nullptr;
  windowClass.lpszClassName = kApplicationClass;
  if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return false;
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

std::unique_ptr<FormPeer> Win32Backend::CreateForm() {
  return std::make_unique<WindowPeer>();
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
  gApplication.hidden.clear();
  gApplication.lastActive = nullptr;
  gApplication.window.reset();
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

}  // namespace tavrel::platform
