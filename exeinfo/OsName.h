// Pure rules of the information component: the name of the running system, and directory text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The name of the Windows version with this platform identifier (1: the Windows 95 family,
// 2: NT), major and minor version and service-pack text; "Unknown" for any other.
std::string OsNameFor(std::uint32_t platformId, std::uint32_t major, std::uint32_t minor,
                      std::string_view csdVersion);

// The name of a Linux system from its os-release assignments (UTF-8): PRETTY_NAME; else NAME
// and VERSION_ID; else "Linux" and the kernel release. UTF-8, as the file is: its characters are
// kept, and a byte that is not UTF-8 stands as U+FFFD.
std::string LinuxOsName(const std::map<std::string, std::string>& osRelease,
                        std::string_view kernelRelease);

// A directory the system reported (UTF-8) as the component shows it: its first 255 characters,
// not bytes, with a backslash always appended; "" when the system reported none.
std::string DirectoryWithSeparator(const std::optional<std::string>& directory);

}  // namespace tavrel
