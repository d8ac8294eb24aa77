// Live facts about the computer and the running program on Linux.
#include "platform/System.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tavrel::platform {

std::string ExecutablePath() {
  std::vector<char> buffer(PATH_MAX);
  while (true) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    // readlink cuts silently: a full buffer may hold only part of the path.
    if (static_cast<std::size_t>(length) < buffer.size())
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    if (buffer.size() >= (std::size_t{1} << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string ComputerName() {
  std::array<char, HOST_NAME_MAX + 1> buffer{};
  // gethostname need not terminate a name it had to cut; the last byte stays zero.
  if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
  return NetBiosName(buffer.data());
}

void RenameComputer(std::string_view name) {
  const auto buffer = ComputerNameBuffer(name);
  const int result = ::sethostname(buffer.data(), std::string_view(buffer.data()).size());
  static_cast<void>(result);  // as on Windows, a refused rename passes silently
}

std::optional<OsVersionInfo> OsVersion() {
  return std::nullopt;
}

std::optional<std::string> WindowsDirectory() {
  return std::nullopt;
}

std::optional<std::string> SystemDirectory() {
  return std::nullopt;
}

std::optional<std::string> TempPath() {
  const char* variable = std::getenv("TMPDIR");
  std::string path = variable && variable[0] == '/' ? variable : "/tmp";
  if (path.back() != '/') path += '/';
  return path;
}

}  // namespace tavrel::platform
