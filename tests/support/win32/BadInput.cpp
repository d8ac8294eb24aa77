// The bad-input tests' platform part on Windows (under Wine, in the prefix of
// support/wine-volumes.sh, whose drives carry known serials): the first three characters of
// windir are the root, and a root that names no volume gives zeros.
#include "tests/support/BadInput.h"

#include <windows.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace tavrel::test {
namespace {

// Where SetComputerNameA keeps the name the system takes at its next start.
constexpr const char* kComputerNameKey =
    "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
constexpr const char* kComputerNameValue = "ComputerName";

struct KeyCloser {
  void operator()(HKEY key) const { ::RegCloseKey(key); }
};

}  // namespace

std::vector<WindirCase> WindirCases() {
  // The drives of support/wine-volumes.sh: C: 0A1B2C3D, D: 00C0FFEE, F: FEDC0012.
  // The longest value the system takes: 32 767 characters with the terminating zero. (Wine 8
  // fails on one character more: SetEnvironmentVariableA makes a UTF-16 copy whose 16-bit length
  // overflows, and stores garbage.)
  const std::string longest = "C:\\" + std::string(32763, 'W');
  return {
      {"32 766 characters and the zero", longest, "C:\\", "0A1B3D"},
      {"one character", "D", "D", "000000"},
      // Windows wants the root's backslash and fails without it (zeros); Wine answers for the
      // drive.
      {"two characters, a drive without backslash", "D:", "D:", "00C0EE"},
      {"a drive without backslash, then more", "F:WINDOWS", "F:W", "000000"},
      {"lower case", "f:\\windows", "f:\\", "FEDC12"},
      {"a UNC path", "\\\\server\\share\\WINDOWS", "\\\\s", "000000"},
      {"a UNC path to this machine's drive", "\\\\?\\C:\\WINDOWS", "\\\\?", "000000"},
      {"non-ASCII bytes", "\xD1:\\WINDOWS", "\xD1:\\", "000000"},
      {"a drive letter beyond Z", "[:\\WINDOWS", "[:\\", "000000"},
  };
}

bool RenameWaitsForRestart() {
  return true;
}

std::optional<std::string> PendingComputerName() {
  HKEY raw = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kComputerNameKey, 0, KEY_QUERY_VALUE, &raw) !=
      ERROR_SUCCESS)
    return std::nullopt;
  const std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser> key(raw);
  char name[256] = {};
  DWORD size = sizeof name - 1;
  DWORD type = 0;
  if (::RegQueryValueExA(key.get(), kComputerNameValue, nullptr, &type,
                         reinterpret_cast<BYTE*>(name), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return std::nullopt;
  return std::string(name);
}

void SetPendingComputerName(const std::optional<std::string>& name) {
  HKEY raw = nullptr;
  if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kComputerNameKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &raw, nullptr) != ERROR_SUCCESS)
    return;
  const std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser> key(raw);
  if (name) {
    ::RegSetValueExA(key.get(), kComputerNameValue, 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(name->c_str()),
                     static_cast<DWORD>(name->size() + 1));
  } else {
    ::RegDeleteValueA(key.get(), kComputerNameValue);
  }
}

}  // namespace tavrel::test
