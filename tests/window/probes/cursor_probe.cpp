// Windows test program: shows the main window and prints, for a point on the form's background,
// on each edge and corner of its frame and on the link, which cursor the form sets when the mouse
// is there: the hit test the system makes of the point, then WM_SETCURSOR as the system sends it.
// One line each, tab-separated: PLACE HIT-TEST CURSOR, where CURSOR is the system cursor it is
// ("arrow", "hand", "size-we"...) or "other".
// Usage: cursor_probe
#include "platform/forms/Application.h"
#include "platform/forms/Backend.h"
#include "tests/support/win32/OwnMainWindow.h"
#include "ui/Form1.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The form's click handler: a functor small enough for std::function to keep inside itself, whose
// every 32-bit word is 1, which is Cursor::HandPoint. There, a lookup that read the form's peer as
// a control's would find the control's cursor, and would set the hand over the whole form.
struct HandEverywhere {
  std::uint32_t words[sizeof(void*) / 2] = {};
  HandEverywhere() {
    for (auto& word : words) word = static_cast<std::uint32_t>(tavrel::platform::Cursor::HandPoint);
  }
  void operator()() const {}
};

const char* CursorName(HCURSOR cursor) {
  // The system cursors' numbers: IDC_ARROW, IDC_HAND, IDC_SIZEWE, IDC_SIZENS, IDC_SIZENWSE and
  // IDC_SIZENESW.
  const struct {
    WORD id;
    const char* name;
  } known[] = {
      {32512, "arrow"},   {32649, "hand"},      {32644, "size-we"},
      {32645, "size-ns"}, {32642, "size-nwse"}, {32643, "size-nesw"},
  };
  for (const auto& k : known)
    if (cursor == ::LoadCursorW(nullptr, MAKEINTRESOURCEW(k.id))) return k.name;
  return cursor ? "other" : "none";
}

// The cursor the window under `screen` sets there, as the system would ask for it.
void Report(const char* place, HWND form, POINT screen) {
  POINT client = screen;
  ::ScreenToClient(form, &client);
  HWND target = ::ChildWindowFromPointEx(form, client, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
  if (!target) target = form;  // outside the client area: the frame
  const auto hit =
      static_cast<WORD>(::SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)));
  ::SetCursor(nullptr);
  ::SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                 MAKELPARAM(hit, WM_MOUSEMOVE));
  std::printf("%s\t%d\t%s\n", place, static_cast<short>(hit), CursorName(::GetCursor()));
}

HWND LinkOf(HWND form) {
  for (HWND child = ::GetWindow(form, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    wchar_t text[16] = {};
    ::GetWindowTextW(child, text, 16);
    if (std::wstring(text).starts_with(L"http")) return child;
  }
  return nullptr;
}

// A point of the client area that no control covers, in screen coordinates.
bool BackgroundPoint(HWND form, POINT& screen) {
  RECT client{};
  ::GetClientRect(form, &client);
  for (LONG y = client.top + 2; y < client.bottom; y += 4)
    for (LONG x = client.left + 2; x < client.right; x += 4) {
      if (::ChildWindowFromPointEx(form, POINT{x, y}, CWP_SKIPINVISIBLE) != form) continue;
      screen = {x, y};
      ::ClientToScreen(form, &screen);
      return true;
    }
  return false;
}

}  // namespace

int main() {
  using namespace tavrel;
  platform::Application().Initialize();
  platform::Application().CreateForm(Form1);
  Form1->Show();
  Form1->Peer()->onClick = HandEverywhere{};
  HWND form = tavrel::test::OwnMainWindow();
  HWND link = form ? LinkOf(form) : nullptr;
  POINT background{};
  if (!form || !link || !BackgroundPoint(form, background)) {
    std::puts("FAIL no window, link or background");
    return 1;
  }
  Report("background", form, background);
  RECT frame{};
  ::GetWindowRect(form, &frame);
  const LONG midX = (frame.left + frame.right) / 2, midY = (frame.top + frame.bottom) / 2;
  Report("left", form, {frame.left + 1, midY});
  Report("right", form, {frame.right - 2, midY});
  Report("bottom", form, {midX, frame.bottom - 2});
  Report("bottom-right", form, {frame.right - 2, frame.bottom - 2});
  Report("top-left", form, {frame.left + 1, frame.top + 1});
  RECT linkRect{};
  ::GetWindowRect(link, &linkRect);
  Report("link", form,
         {(linkRect.left + linkRect.right) / 2, (linkRect.top + linkRect.bottom) / 2});
  std::fflush(stdout);
  platform::Application().Finish();
  return 0;
}
