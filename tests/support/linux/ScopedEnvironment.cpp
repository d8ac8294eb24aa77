// The test process's environment on Linux: the C library's, which the program reads.
#include "tests/support/ScopedEnvironment.h"

#include <cstdlib>

namespace tavrel::test {

std::optional<std::string> GetVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void SetVariable(const std::string& name, const std::optional<std::string>& value) {
  value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
}

}  // namespace tavrel::test
