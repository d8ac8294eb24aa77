// Live facts about the computer and the running program on Windows, through kernel32.
#include "platform/os/System.h"

#include "platform/os/win32/WideText.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace tavrel::platform {
namespace {

constexpr UINT kPathBufferSize = 261;  // MAX_PATH and its terminating zero

// The text a call wrote into a path buffer, given what the call returned: 0 means failure, and
// a value of the buffer's size or more is the size it would need, the buffer left unfilled.
std::optional<std::string> PathResult(const std::array<char, kPathBufferSize>& buffer,
                                      UINT result) {
  if (result == 0 || result >= buffer.size()) return std::nullopt;
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

}  // namespace

std::string EnvironmentVariable(const std::string& name) {
  // First call learns the size including the terminating zero; 0 means unset or empty.
  const DWORD size = ::GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::vector<char> buffer(size);
  const DWORD length = ::GetEnvironmentVariableA(name.c_str(), buffer.data(), size);
  // The value may have changed between the calls; a grown value reports a size, not a length.
  if (length == 0 || length >= size) return {};
  return std::string(buffer.data(), length);
}

std::string ExecutablePath() {
  std::vector<char> buffer(MAX_PATH);
  while (true) {
    const DWORD length =
        ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A full buffer means the path was cut short: try again with more room.
    if (length < buffer.size()) return std::string(buffer.data(), length);
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string ComputerName() {
  std::array<char, kComputerNameBufferSize> buffer{};
  DWORD size = static_cast<DWORD>(buffer.size());
  if (!::GetComputerNameA(buffer.data(), &size)) return {};
  return TextFromSystem(std::string_view(buffer.data(), strnlen(buffer.data(), buffer.size())));
}

void RenameComputer(std::string_view name) {
  // The Unicode call: the name's characters reach the system as they are, where the ANSI call
  // would read the UTF-8 bytes in the system's code page.
  ::SetComputerNameW(Wide(ComputerNameUnits(name)).c_str());
}

OsFamily RunningOsFamily() {
  return OsFamily::Windows;
}

std::optional<std::string> OsReleaseText() {
  return std::nullopt;
}

std::string KernelRelease() {
  return {};
}

std::optional<OsVersionInfo> OsVersion() {
  OSVERSIONINFOA info{};
  static_assert(sizeof info == 148, "the record the program hands to GetVersionExA");
  info.dwOSVersionInfoSize = sizeof info;
  // Deprecated in newer SDKs because it reports what the manifest admits; that is the answer
  // the program wants.
  if (!::GetVersionExA(&info)) return std::nullopt;
  return OsVersionInfo{
      info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion,
      std::string(info.szCSDVersion, strnlen(info.szCSDVersion, sizeof info.szCSDVersion))};
}

std::optional<std::string> WindowsDirectory() {
  std::array<char, kPathBufferSize> buffer{};
  return PathResult(buffer, ::GetWindowsDirectoryA(buffer.data(), kPathBufferSize));
}

std::optional<std::string> SystemDirectory() {
  std::array<char, kPathBufferSize> buffer{};
  return PathResult(buffer, ::GetSystemDirectoryA(buffer.data(), kPathBufferSize));
}

std::optional<std::string> TempPath() {
  std::array<char, kPathBufferSize> buffer{};
  return PathResult(buffer, ::GetTempPathA(kPathBufferSize, buffer.data()));
}

std::string TextFromSystem(std::string_view systemText) {
  if (systemText.empty()) return {};
  // The system's 8-bit calls answer in its ANSI code page; through UTF-16 to UTF-8.
  const int size = static_cast<int>(systemText.size());
  const int wide = ::MultiByteToWideChar(CP_ACP, 0, systemText.data(), size, nullptr, 0);
  if (wide <= 0) return {};
  std::wstring utf16(static_cast<std::size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, systemText.data(), size, utf16.data(), wide);
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

}  // namespace tavrel::platform
