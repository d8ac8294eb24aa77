// The Win32 backend's form peer: a form's top-level window, owned by the application window.
#include "platform/forms/win32/Window.h"

#include "platform/os/win32/LateBound.h"

#include <memory>
#include <vector>

namespace tavrel::platform::win32 {
namespace {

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

class WindowPeer : public FormPeer {
 public:
  WindowPeer() {
    // Owned by the application window, whose taskbar button stands for it.
    hwnd_ = ::CreateWindowExW(kExStyle, kFormClass, L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                              ApplicationWindow(), nullptr, Instance(), this);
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
    if (HWND application = ApplicationWindow()) SetWindowText(application, title);
  }
  void SetFont(const Font&) override {}
  void SetColor(Color) override {}
  void SetCursor(Cursor) override {}
  void Focus() override { ::SetFocus(hwnd_); }
  bool Focused() const override { return ::GetFocus() == hwnd_; }

  std::unique_ptr<WidgetPeer> CreateLabel() override {
    return CreateLabelPeer(hwnd_, state_, nextId_++);
  }
  std::unique_ptr<WidgetPeer> CreateButton() override {
    return CreateButtonPeer(hwnd_, state_, nextId_++);
  }
  std::unique_ptr<EditPeer> CreateEdit() override {
    return CreateEditPeer(hwnd_, state_, nextId_++);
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
    if (HWND application = ApplicationWindow(); application && !::IsWindowVisible(application))
      ::ShowWindow(application, SW_SHOWNA);
    ::ShowWindow(hwnd_, SW_SHOWNORMAL);
    ::UpdateWindow(hwnd_);
    ::SetForegroundWindow(hwnd_);
  }
  void Close() override { ::SendMessageW(hwnd_, WM_CLOSE, 0, 0); }
  bool Visible() const override { return hwnd_ && ::IsWindowVisible(hwnd_); }

  friend LRESULT CALLBACK win32::FormProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                               LPARAM lParam);

 private:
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
        // A form is minimised as the application: see ApplicationProcedure.
        if ((wParam & 0xFFF0) == SC_MINIMIZE && ApplicationWindow()) {
          MinimizeApplication();
          return 0;
        }
        break;
      case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) FormActivated(hwnd_);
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
        FormDestroyed(hwnd_);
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

}  // namespace

LRESULT CALLBACK FormProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<WindowPeer*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<WindowPeer*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self || !self->hwnd_) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

std::unique_ptr<FormPeer> CreateFormPeer() {
  return std::make_unique<WindowPeer>();
}

}  // namespace tavrel::platform::win32
