// Asks Windows' own signature check (WinVerifyTrust, the generic Authenticode action, no user
// interface, no revocation look-up) about one file and prints its answer as 0x%08lx.
// Usage: trust_probe FILE; the exit status is 0 when the question could be asked at all.
#include <windows.h>
#include <softpub.h>
#include <wintrust.h>

#include <cstdio>
#include <memory>

namespace {

struct LocalFreer {
  void operator()(LPWSTR* p) const { LocalFree(p); }
};

}  // namespace

int main() {
  int argc = 0;
  // The file name as Windows passes it, in UTF-16, whatever the ANSI code page.
  std::unique_ptr<LPWSTR, LocalFreer> argv(CommandLineToArgvW(GetCommandLineW(), &argc));
  if (!argv || argc != 2) {
    std::fprintf(stderr, "usage: trust_probe FILE\n");
    return 2;
  }

  WINTRUST_FILE_INFO file{};
  file.cbStruct = sizeof file;
  file.pcwszFilePath = argv.get()[1];

  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;

  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  std::printf("0x%08lx\n", static_cast<unsigned long>(result));

  // The verification keeps state until it is closed.
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return 0;
}
