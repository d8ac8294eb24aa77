// The test process's environment on Windows: the system's block, which the program reads
// through GetEnvironmentVariable.
#include "tests/support/ScopedEnvironment.h"

#include <windows.h>

#include <vector>

namespace tavrel::test {

std::optional<std::string> GetVariable(const std::string& name) {
  const DWORD size = ::GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  // A size of 0 is either no variable or an empty one; only the error tells them apart.
  if (size == 0)
    return ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt
                                                      : std::optional<std::string>(std::string());
  std::vector<char> buffer(size);
  const DWORD length = ::GetEnvironmentVariableA(name.c_str(), buffer.data(), size);
  return std::string(buffer.data(), length < size ? length : 0);
}

void SetVariable(const std::string& name, const std::optional<std::string>& value) {
  ::SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
}

}  // namespace tavrel::test
