// Opening a web address through the shell.
#include "platform/Shell.h"

#include <windows.h>
#include <shellapi.h>

namespace tavrel::platform {

void OpenWebAddress(const std::string& address) {
  ::ShellExecuteA(nullptr, nullptr, address.c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace tavrel::platform
