// The Win32 backend's control peers: native STATIC, BUTTON and EDIT controls in a form.
#include "platform/forms/win32/Window.h"

#include "platform/os/win32/GdiObject.h"

#include <memory>
#include <utility>

namespace tavrel::platform::win32 {
namespace {

// System roles are looked up at each call, while Rgb is unpacked from 0xRRGGBB into the reverse
// byte order of a COLORREF: 0xFF8000 gives RGB(255, 128, 0), which is 0x000080FF.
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

// A control's peer is kept under a property of its own: GWLP_USERDATA of the form holds the form's
// peer, and a message about "a window" (WM_SETCURSOR's wParam) may name the form itself.
constexpr wchar_t kControlProperty[] = L"TavrelControl";

// What the native controls share, whichever peer interface Base they implement. The form reaches a
// control through its ChildPeer side, found by window handle with ChildOf, when it passes on
// clicks, colours, cursors and DPI changes.
template <class Base>
class Win32Peer : public Base, public ChildPeer {
 public:
  ~Win32Peer() override {
    // Null when the window could not be created. Otherwise it is destroyed here, before the
    // members go, so font_ outlasts the control that draws with it.
    if (!hwnd_) return;
    ::RemovePropW(hwnd_, kControlProperty);
    ::DestroyWindow(hwnd_);
  }
  void SetBounds(const Bounds& b) override {
    // Kept unscaled, so that Rescale starts from the design values each time and rounding does not
    // build up over several DPI changes.
    bounds_ = b;
    ::MoveWindow(hwnd_, Scaled(b.left), Scaled(b.top), Scaled(b.width), Scaled(b.height), TRUE);
  }
  void SetText(const std::string& text) override { SetWindowText(hwnd_, text); }
  std::string Text() const override { return WindowText(hwnd_); }
  void SetFont(const Font& font) override {
    logicalFont_ = font;
    // Only recorded here: the form hands it to the control when it answers WM_CTLCOLORSTATIC or
    // WM_CTLCOLOREDIT, and the repaint ApplyFont asks for brings that about.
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
    // Assigned only after WM_SETFONT, so the previous font is held until the control has let go of
    // it.
    font_ = std::move(created);  // the control uses the font until it gets another one
    ::InvalidateRect(hwnd_, nullptr, TRUE);
  }
  void SetColor(Color) override {}
  // Takes effect at the next WM_SETCURSOR, where the form reads it.
  void SetCursor(Cursor c) override { cursor = c; }
  void Focus() override { ::SetFocus(hwnd_); }
  bool Focused() const override { return ::GetFocus() == hwnd_; }
  void Clicked() override {
    if (this->onClick) this->onClick();
  }
  // Expects the form to have stored the new DPI in the shared WindowState already, as Scaled reads
  // it from there.
  void Rescale() override {
    SetBounds(bounds_);
    ApplyFont();
  }
  HWND Handle() const { return hwnd_; }

 protected:
  void Create(HWND parent, const WindowState& window, DWORD exStyle, const wchar_t* windowClass,
              DWORD style, int id) {
    // A pointer rather than a copy of the DPI, so a later change in the form's state is seen here.
    window_ = &window;
    // The control starts with no size and stays so until SetBounds. For a child window the menu
    // argument carries the control's id.
    hwnd_ = ::CreateWindowExW(exStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                              parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(),
                              nullptr);
    ::SetPropW(hwnd_, kControlProperty, static_cast<ChildPeer*>(this));
  }
  // At 144 dpi, 100 design pixels become 100 * 144 / 96 = 150; MulDiv rounds to the nearest.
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
    // Without SS_NOTIFY a static control sends its parent no click notifications, and Clicked
    // would not be reached.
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
    // The property has to be set before this, since Procedure finds its peer through it from the
    // first message on.
    original_ = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure)));
  }
  // Runs before the base destructor destroys the window, so the messages of that destruction go to
  // the native procedure and not to Procedure, which needs the property.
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
  // EM_SETSEL takes an end position, not a length: start 2 and length 3 send 2 and 5.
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
      // The native handler takes the focus while it handles the click, so WM_SETFOCUS arrives
      // nested inside the call below and finds the flag set; the caret then stays where the user
      // clicked.
      self->mouseDown_ = true;
      const LRESULT result = ::CallWindowProcW(self->original_, hwnd, message, wParam, lParam);
      self->mouseDown_ = false;
      return result;
    }
    const LRESULT result = ::CallWindowProcW(self->original_, hwnd, message, wParam, lParam);
    // Done after the native handling of the focus; 0 and -1 select the whole text.
    if (message == WM_SETFOCUS && !self->mouseDown_) ::SendMessageW(hwnd, EM_SETSEL, 0, -1);
    return result;
  }

  static constexpr wchar_t kEditProperty[] = L"TavrelEdit";

  WNDPROC original_ = nullptr;
  bool mouseDown_ = false;
};

}  // namespace

// Null for a window without the property, such as the form itself, so callers check the result.
ChildPeer* ChildOf(HWND hwnd) {
  return static_cast<ChildPeer*>(::GetPropW(hwnd, kControlProperty));
}

// Labels and buttons share one instantiation of Win32Peer and edit boxes use another, unrelated
// one, so both are tried. A null peer gives a null handle.
HWND HandleOf(WidgetPeer* peer) {
  if (auto* p = dynamic_cast<Win32Peer<WidgetPeer>*>(peer)) return p->Handle();
  if (auto* p = dynamic_cast<Win32Peer<EditPeer>*>(peer)) return p->Handle();
  return nullptr;
}

std::unique_ptr<WidgetPeer> CreateLabelPeer(HWND parent, const WindowState& window, int id) {
  return std::make_unique<LabelPeer>(parent, window, id);
}

std::unique_ptr<WidgetPeer> CreateButtonPeer(HWND parent, const WindowState& window, int id) {
  return std::make_unique<ButtonPeer>(parent, window, id);
}

std::unique_ptr<EditPeer> CreateEditPeer(HWND parent, const WindowState& window, int id) {
  return std::make_unique<EditBoxPeer>(parent, window, id);
}

}  // namespace tavrel::platform::win32
