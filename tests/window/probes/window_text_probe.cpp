// Windows test program: shows the main window and prints, in UTF-8, what the system holds of its
// text as Unicode (GetWindowTextW, MSAA names, the error box), which top-level windows carry a
// taskbar button, and where minimising and restoring the window leave it. One line each, fields
// separated by tabs:
//   acp CODEPAGE                       the system's ANSI code page
//   top CLASS CAPTION OWNED TASKBAR    each visible top-level window of the program
//   text CAPTION                       the main window and each control, through GetWindowTextW
//   msaa NAME VALUE                    the same through the screen reader's interface
//   minimized FORM-VISIBLE APP-ICONIC  after the main window's minimise command
//   restored FORM-VISIBLE APP-ICONIC ACTIVE   after the taskbar button's restore command
//   errorbox CAPTION TEXT              the error box, read and closed by a second thread
// Usage: window_text_probe
#include "platform/forms/Application.h"
#include "tests/support/win32/WideUtf8.h"
#include "ui/Form1.h"

#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <string>

namespace {

using tavrel::test::Utf8;

// Characters of Cyrillic, Greek and Japanese: no single ANSI code page holds them all.
constexpr char kEveryScript[] =
    "\u0413\u0435\u043D\u0435\u0440\u0430\u0442\u043E\u0440 "
    "\u0393\u03B5\u03BD\u03BD\u03AE\u03C4\u03C1\u03B9\u03B1 "
    "\u540D\u524D \u00D1and\u00FA \u20AC";

std::string TextOf(HWND hwnd) {
  wchar_t buffer[512] = {};
  ::GetWindowTextW(hwnd, buffer, 512);
  return Utf8(buffer);
}

std::string ClassOf(HWND hwnd) {
  wchar_t buffer[128] = {};
  ::GetClassNameW(hwnd, buffer, 128);
  return Utf8(buffer);
}

void Describe(HWND hwnd) {
  IAccessible* object = nullptr;
  // __uuidof, not IID_IAccessible: mingw's import library gives that name to a code thunk.
  if (FAILED(::AccessibleObjectFromWindow(hwnd, OBJID_CLIENT, __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object))) ||
      !object) {
    std::printf("msaa\t(none)\t\n");
    return;
  }
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr, value = nullptr;
  object->get_accName(self, &name);
  object->get_accValue(self, &value);
  std::printf("msaa\t%s\t%s\n", Utf8(name).c_str(), Utf8(value).c_str());
  ::SysFreeString(name);
  ::SysFreeString(value);
  object->Release();
}

// A visible top-level window gets a taskbar button when it is unowned and no tool window, or
// when it asks for one (WS_EX_APPWINDOW).
BOOL CALLBACK PrintTopLevel(HWND hwnd, LPARAM) {
  if (!::IsWindowVisible(hwnd)) return TRUE;
  const bool owned = ::GetWindow(hwnd, GW_OWNER) != nullptr;
  const LONG exStyle = ::GetWindowLongW(hwnd, GWL_EXSTYLE);
  const bool button = (!owned && !(exStyle & WS_EX_TOOLWINDOW)) || (exStyle & WS_EX_APPWINDOW);
  std::printf("top\t%s\t%s\t%s\t%s\n", ClassOf(hwnd).c_str(), TextOf(hwnd).c_str(),
              owned ? "owned" : "unowned", button ? "taskbar" : "-");
  return TRUE;
}

BOOL CALLBACK FindByClass(HWND hwnd, LPARAM found) {
  auto* search = reinterpret_cast<std::pair<const wchar_t*, HWND>*>(found);
  wchar_t className[64] = {};
  ::GetClassNameW(hwnd, className, 64);
  if (::lstrcmpW(className, search->first) != 0) return TRUE;
  search->second = hwnd;
  return FALSE;
}

// A top-level window of the given class that the main thread made: other tests may show theirs
// under the same display.
DWORD gMainThread = 0;
HWND OwnWindow(const wchar_t* className) {
  std::pair<const wchar_t*, HWND> search{className, nullptr};
  ::EnumThreadWindows(gMainThread, FindByClass, reinterpret_cast<LPARAM>(&search));
  return search.second;
}

// Runs the message loop until `done` holds, for at most 20 seconds.
template <class Condition>
bool PumpUntil(Condition done) {
  const DWORD start = ::GetTickCount();
  while (!done()) {
    if (::GetTickCount() - start > 20000) return false;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  return true;
}

// Reads the error box the main thread shows, then presses its OK button.
DWORD WINAPI ReadErrorBox(void*) {
  for (int tries = 0; tries < 400; ++tries) {
    if (HWND box = OwnWindow(L"#32770")) {
      ::Sleep(200);  // its text is set while it is made; let it finish
      wchar_t text[512] = {};
      ::GetDlgItemTextW(box, 0xFFFF, text, 512);  // the message's static control
      std::printf("errorbox\t%s\t%s\n", TextOf(box).c_str(), Utf8(text).c_str());
      std::fflush(stdout);
      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
      return 0;
    }
    ::Sleep(50);
  }
  std::printf("errorbox\t(not shown)\t\n");
  return 1;
}

}  // namespace

int main() {
  using namespace tavrel;
  gMainThread = ::GetCurrentThreadId();
  ::CoInitialize(nullptr);
  std::printf("acp\t%u\n", ::GetACP());
  platform::Application().Initialize();
  platform::Application().SetTitle("Tavrel");
  platform::Application().CreateForm(Form1);
  Form1->Label3->SetCaption(kEveryScript);
  Form1->Show();
  HWND window = OwnWindow(L"TavrelForm");
  HWND application = ::GetWindow(window, GW_OWNER);
  if (!window) {
    std::puts("FAIL no window");
    return 1;
  }
  PumpUntil([&] { return ::IsWindowVisible(window) != FALSE; });
  ::EnumThreadWindows(gMainThread, PrintTopLevel, 0);
  std::printf("text\t%s\n", TextOf(window).c_str());
  Describe(window);
  for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    std::printf("text\t%s\n", TextOf(child).c_str());
    Describe(child);
  }

  // The title bar's minimise box and the taskbar button's restore, as the system sends them.
  ::SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  PumpUntil([&] { return !::IsWindowVisible(window) && application && ::IsIconic(application); });
  std::printf("minimized\t%d\t%d\n", ::IsWindowVisible(window) ? 1 : 0,
              application && ::IsIconic(application) ? 1 : 0);
  if (application) ::SendMessageW(application, WM_SYSCOMMAND, SC_RESTORE, 0);
  PumpUntil([&] { return ::GetActiveWindow() == window; });
  std::printf("restored\t%d\t%d\t%s\n", ::IsWindowVisible(window) ? 1 : 0,
              application && ::IsIconic(application) ? 1 : 0,
              ::GetActiveWindow() == window ? "form" : "other");
  std::fflush(stdout);

  HANDLE reader = ::CreateThread(nullptr, 0, ReadErrorBox, nullptr, 0, nullptr);
  platform::Application().ShowErrorMessage(std::string("Impresora \"") + kEveryScript +
                                           "\"\nno responde");
  ::WaitForSingleObject(reader, 30000);
  ::CloseHandle(reader);
  std::fflush(stdout);
  platform::Application().Finish();
  ::CoUninitialize();
  return 0;
}
