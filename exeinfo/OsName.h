// Pure rules of the information component: the name of a Windows version, and directory text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The name of the Windows version with this platform identifier (1: the Windows 95 family,
// 2: NT), major and minor version and service-pack text; "Unknown" for any other.
std::string OsNameFor(std::uint32_t platformId, std::uint32_t major, std::uint32_t minor,
                      std::string_view csdVersion);

// A directory the system reported as the component shows it: its first 255 characters with a
// backslash always appended; "" when the system reported none.
std::string DirectoryWithSeparator(const std::optional<std::string>& directory);

}  // namespace tavrel
