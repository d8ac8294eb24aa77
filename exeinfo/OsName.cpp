// Pure rules of the information component: the name of the running system, and directory text.
#include "exeinfo/OsName.h"

#include "platform/base/Text.h"

namespace tavrel {
namespace {

constexpr std::uint32_t kPlatformWindows = 1;  // VER_PLATFORM_WIN32_WINDOWS
constexpr std::uint32_t kPlatformNt = 2;       // VER_PLATFORM_WIN32_NT

std::string Field(const std::map<std::string, std::string>& fields, const char* key) {
  const auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

}  // namespace

std::string LinuxOsName(const std::map<std::string, std::string>& osRelease,
                        std::string_view kernelRelease) {
  if (const std::string pretty = Field(osRelease, "PRETTY_NAME"); !pretty.empty())
    return platform::ValidUtf8(pretty);
  if (const std::string name = Field(osRelease, "NAME"); !name.empty()) {
    const std::string version = Field(osRelease, "VERSION_ID");
    return platform::ValidUtf8(version.empty() ? name : name + " " + version);
  }
  return kernelRelease.empty() ? "Linux" : "Linux " + platform::ValidUtf8(kernelRelease);
}

std::string OsNameFor(std::uint32_t platformId, std::uint32_t major, std::uint32_t minor,
                      std::string_view csdVersion) {
  if (platformId == kPlatformWindows && major == 4) {
    if (minor == 0) return "Windows 95";
    // Second Edition says so by an uppercase "A" as the second character of its service-pack
    // text (" A ").
    if (minor == 10)
      return csdVersion.size() > 1 && csdVersion[1] == 'A' ? "Windows 98 SE" : "Windows 98";
    if (minor == 90) return "Windows ME";
  }
  if (platformId == kPlatformNt) {
    if (major <= 4) return "Windows NT";
    if (major == 5 && minor == 0) return "Windows 2000";
    if (major == 5 && minor == 1) return "Windows XP";
  }
  return "Unknown";
}

std::string DirectoryWithSeparator(const std::optional<std::string>& directory) {
  if (!directory) return {};
  // Cut before the 256th character: a UTF-8 continuation byte (10xxxxxx) is never counted, so a
  // character is kept or dropped whole.
  std::size_t end = 0;
  for (std::size_t characters = 0; end < directory->size(); ++end)
    if ((static_cast<unsigned char>((*directory)[end]) & 0xC0) != 0x80 && characters++ == 255)
      break;
  return directory->substr(0, end) + '\\';
}

}  // namespace tavrel
