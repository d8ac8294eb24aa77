// Live facts about the computer and the running program: names, versions and directories.
#pragma once

#include "platform/base/Text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel::platform {

// Text the system handed over (a name, a path, an environment value, an argument) as the UTF-8
// the program shows: Windows converts from the system's ANSI code page, in which its 8-bit calls
// answer; Linux from the character set of the locale (LC_CTYPE), keeping UTF-8 and ASCII locales'
// bytes as they are. A byte that does not convert becomes U+FFFD. Values passed back to the
// system (a path to query) stay in the system's own bytes and do not go through this.
std::string TextFromSystem(std::string_view systemText);

// The value of an environment variable, whole; "" when it is unset or empty.
std::string EnvironmentVariable(const std::string& name);

// The full path of the running executable; "" when the system cannot say.
std::string ExecutablePath();

// The computer's name as text to show (UTF-8, read from the system's character set); "" when the
// system cannot say. Windows: GetComputerNameA into a 16-byte buffer. Linux: the kernel's host
// name, whole (up to 64 bytes), as NetBiosName gives it.
std::string ComputerName();

// Asks the system to rename the computer to `name`, cut to 15 characters; the outcome is not
// reported. Windows: SetComputerNameW with the name as UTF-16 cut as ComputerNameUnits says. Linux:
// sethostname with at most 15 bytes, cut between characters, which needs the privilege to rename
// the host (or a private UTS namespace); no file is written.
void RenameComputer(std::string_view name);

struct OsVersionInfo {
  std::uint32_t platformId = 0;
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::string csdVersion;  // the service-pack text
};

// The kind of system the program runs on, which decides how the program names it.
enum class OsFamily { Windows, Linux };
OsFamily RunningOsFamily();

// Linux: the text of the system's os-release file (/etc/os-release, else /usr/lib/os-release),
// read only when it is a regular text file of at most kOsReleaseLimit bytes; absent when neither
// is, and on Windows.
inline constexpr std::size_t kOsReleaseLimit = 64 * 1024;
std::optional<std::string> OsReleaseText();

// Linux: the kernel release uname reports ("6.1.0-18-amd64"); "" when it cannot say, and on
// Windows.
std::string KernelRelease();

// The running Windows version (GetVersionExA); absent when the call fails, and on Linux, which
// is none of the platforms the program can name.
std::optional<OsVersionInfo> OsVersion();

// The Windows and system directories as the system writes them into a 261-byte buffer; absent
// when the call fails or the path does not fit, and on Linux, which has neither.
std::optional<std::string> WindowsDirectory();
std::optional<std::string> SystemDirectory();

// The directory for temporary files, ending in a separator. Windows: GetTempPathA's text,
// absent when it fails. Linux: $TMPDIR when it is an absolute path, else /tmp, with "/" added
// when it does not end in one.
std::optional<std::string> TempPath();

// ---- Pure rules the backends share ----

inline constexpr std::size_t kComputerNameBufferSize = 16;

// UTF-8 text cut to at most `maxBytes` bytes, never inside a character: the cut moves back over
// continuation bytes to the start of the character it would split.
inline std::string_view CutBetweenCharacters(std::string_view utf8, std::size_t maxBytes) {
  if (utf8.size() <= maxBytes) return utf8;
  std::size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  return utf8.substr(0, cut);
}

// A host name (UTF-8) as a NetBIOS computer name: up to its first dot, at most 15 bytes, cut
// between characters, so "señor-pc" keeps its "ñ" and a long name never ends in half of one.
inline std::string NetBiosName(std::string_view hostName) {
  hostName = hostName.substr(0, hostName.find('.'));
  return std::string(CutBetweenCharacters(hostName, kComputerNameBufferSize - 1));
}

// A new computer name as the UTF-16 the Windows rename takes: at most 15 units, never ending in
// the first half of a surrogate pair; bytes that are not UTF-8 become U+FFFD.
inline std::u16string ComputerNameUnits(std::string_view utf8) {
  std::u16string units = Utf8ToUtf16(utf8);
  if (units.size() >= kComputerNameBufferSize) {
    std::size_t cut = kComputerNameBufferSize - 1;
    if (units[cut - 1] >= 0xD800 && units[cut - 1] <= 0xDBFF) --cut;
    units.resize(cut);
  }
  return units;
}

// A new computer name in the 16-byte buffer the Linux rename takes: cut to 15 characters, the rest
// zeros, so the buffer always ends in its terminating zero.
inline std::array<char, kComputerNameBufferSize> ComputerNameBuffer(std::string_view name) {
  std::array<char, kComputerNameBufferSize> buffer{};
  name.copy(buffer.data(), buffer.size() - 1);
  return buffer;
}

}  // namespace tavrel::platform
