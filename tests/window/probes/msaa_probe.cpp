// Windows test program: opens the main window and prints what Windows' accessibility (MSAA)
// reports for it and each of its controls, as a screen reader reads them: one line each of
// role, name, value and default action, separated by tabs, in UTF-8. Usage: msaa_probe
#include "platform/forms/Application.h"
#include "tests/support/win32/OwnMainWindow.h"
#include "tests/support/win32/WideUtf8.h"
#include "ui/Form1.h"

#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <string>

namespace {

using tavrel::test::Utf8;

// A BSTR the caller owns, freed when it goes.
struct Bstr {
  BSTR value = nullptr;
  ~Bstr() { ::SysFreeString(value); }
  std::string Text() const { return Utf8(value); }
};

struct Accessible {
  IAccessible* value = nullptr;
  ~Accessible() {
    if (value) value->Release();
  }
};

void Describe(HWND hwnd) {
  Accessible object;
  // __uuidof, not IID_IAccessible: mingw's import library gives that name to a code thunk.
  const HRESULT result = ::AccessibleObjectFromWindow(hwnd, OBJID_CLIENT, __uuidof(IAccessible),
                                                      reinterpret_cast<void**>(&object.value));
  if (FAILED(result) || !object.value) {
    std::printf("(no accessible object: %08lx)\n", static_cast<unsigned long>(result));
    return;
  }
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  VARIANT role{};
  std::string roleText;
  if (SUCCEEDED(object.value->get_accRole(self, &role)) && role.vt == VT_I4) {
    wchar_t buffer[128] = {};
    ::GetRoleTextW(role.lVal, buffer, 128);
    roleText = Utf8(buffer);
  }
  Bstr name, value, action;
  object.value->get_accName(self, &name.value);
  object.value->get_accValue(self, &value.value);
  object.value->get_accDefaultAction(self, &action.value);
  std::printf("%s\t%s\t%s\t%s\n", roleText.c_str(), name.Text().c_str(), value.Text().c_str(),
              action.Text().c_str());
}

}  // namespace

int main() {
  using namespace tavrel;
  ::CoInitialize(nullptr);
  platform::Application().Initialize();
  platform::Application().CreateForm(Form1);
  Form1->Show();
  HWND window = tavrel::test::OwnMainWindow();
  if (!window) {
    std::puts("FAIL no window");
    return 1;
  }
  Describe(window);
  for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    Describe(child);
  std::fflush(stdout);
  platform::Application().Finish();
  ::CoUninitialize();
  return 0;
}
