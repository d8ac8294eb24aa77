// Live facts about the computer and the running program on Linux.
#include "platform/os/System.h"

#include "platform/base/Text.h"

#include "platform/os/linux/Charset.h"
#include "platform/os/linux/TextFile.h"

#include <limits.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace tavrel::platform {

std::string EnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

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
  // The kernel's own field holds the longest name it allows (64 bytes) and its zero; gethostname
  // with a buffer of HOST_NAME_MAX bytes refuses a name of exactly that length.
  utsname system{};
  if (::uname(&system) != 0) return {};
  return NetBiosName(TextFromSystem(
      std::string_view(system.nodename, strnlen(system.nodename, sizeof system.nodename))));
}

void RenameComputer(std::string_view name) {
  const auto buffer = ComputerNameBuffer(CutBetweenCharacters(name, kComputerNameBufferSize - 1));
  const int result = ::sethostname(buffer.data(), std::string_view(buffer.data()).size());
  static_cast<void>(result);  // as on Windows, a refused rename passes silently
}

OsFamily RunningOsFamily() {
  return OsFamily::Linux;
}

std::optional<std::string> OsReleaseText() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"})
    if (auto text = ReadTextFile(path, kOsReleaseLimit)) return text;
  return std::nullopt;
}

std::string KernelRelease() {
  utsname system{};
  if (::uname(&system) != 0) return {};
  return std::string(system.release, strnlen(system.release, sizeof system.release));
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

std::string TextFromSystem(std::string_view systemText) {
  if (IsAscii(systemText)) return std::string(systemText);
  return Utf8FromCharset(systemText, LocaleCharset());
}

}  // namespace tavrel::platform
