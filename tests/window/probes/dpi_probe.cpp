// Windows test program: opens the main window and checks, with the system's own measures, that
// every control is scaled to the display's DPI and that no text is cut off. Exits non-zero on a
// fault, naming it. Usage: dpi_probe EXPECTED_DPI
#include "platform/forms/Application.h"
#include "platform/os/win32/WideText.h"
#include "ui/Form1.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Decides the exit code, and lets main tell whether the control at hand added a fault.
int failures = 0;

void Fail(const std::string& what) {
  std::printf("FAIL %s\n", what.c_str());
  ++failures;
}

// Looks at direct children only and returns the first whose whole text matches, so controls
// sharing a text all resolve to the same window.
HWND ChildWithText(HWND parent, const std::string& text) {
  for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    wchar_t buffer[256] = {};
    ::GetWindowTextW(child, buffer, 256);
    if (text == tavrel::platform::FromWide(buffer)) return child;
  }
  return nullptr;
}

// Measures the text as a single line in the control's own font. That font has to be selected
// first, because a fresh device context carries the system default, and the old one is put back
// before the release.
SIZE TextExtent(HWND control, const std::string& text) {
  HDC dc = ::GetDC(control);
  const HGDIOBJ old =
      ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  const std::wstring wide = tavrel::platform::Wide(text);
  ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(control, dc);
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tavrel;
  const int expectedDpi = argc > 1 ? std::atoi(argv[1]) : 96;
  platform::Application().Initialize();
  platform::Application().CreateForm(Form1);
  Form1->Show();
  HWND window = ::FindWindowA("TavrelForm", nullptr);
  if (!window) {
    std::puts("FAIL no window");
    return 1;
  }
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  // A wrong DPI is recorded but does not stop the run; the checks below scale by the DPI the
  // display really has.
  if (dpi != expectedDpi) Fail("the display runs at " + std::to_string(dpi) + " dpi");

  for (const auto& component : Form1->Components()) {
    auto* control = dynamic_cast<platform::TControl*>(component.get());
    if (!control) continue;
    // The edit box keeps its content in Text() and not in its caption. Controls with no text are
    // skipped next, as text is what finds their window.
    const std::string text = control == Form1->Edit1 ? Form1->Edit1->Text() : control->Caption();
    if (text.empty()) continue;
    HWND child = ChildWithText(window, text);
    if (!child) {
      Fail(control->Name() + " not found");
      continue;
    }
    const int before = failures;
    RECT r{};
    ::GetClientRect(child, &r);
    RECT outer{};
    ::GetWindowRect(child, &outer);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    // The form's sizes are in 96 dpi units, and one pixel of rounding is allowed. A width of 75 at
    // 120 dpi gives 93.75, rounded to 94, so 93 to 95 pass.
    if (std::abs(width - ::MulDiv(control->Width(), dpi, 96)) > 1 ||
        std::abs(height - ::MulDiv(control->Height(), dpi, 96)) > 1)
      Fail(control->Name() + " is " + std::to_string(width) + "x" + std::to_string(height) +
           ", not scaled to " + std::to_string(dpi) + " dpi");
    // The text is held against the client area, since a border takes up part of the outer size.
    const SIZE extent = TextExtent(child, text);
    if (extent.cx > r.right - r.left || extent.cy > r.bottom - r.top)
      Fail(control->Name() + "'s text needs " + std::to_string(extent.cx) + "x" +
           std::to_string(extent.cy) + " but has " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top));
    if (failures == before)
      std::printf("ok   %s %dx%d, text %ldx%ld\n", control->Name().c_str(), width, height,
                  extent.cx, extent.cy);
  }
  RECT client{};
  ::GetClientRect(window, &client);
  // This pass also covers controls without text. It works from the form's own positions: Left 200
  // plus Width 100 at 144 dpi ends at 450, which must not exceed the client width.
  for (const auto& component : Form1->Components())
    if (auto* control = dynamic_cast<platform::TControl*>(component.get());
        control && ::MulDiv(control->Left() + control->Width(), dpi, 96) > client.right)
      Fail(control->Name() + " reaches past the window's right edge");
  platform::Application().Finish();
  return failures == 0 ? 0 : 1;
}
