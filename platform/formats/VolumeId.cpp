// The rules that turn a file system's identity into the 32-bit volume serial number.
#include "platform/formats/VolumeId.h"

#include <algorithm>
#include <string>

namespace tavrel::platform {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::uint32_t SerialFromVolumeId(std::string_view id) {
  std::string digits;
  for (const char c : id) {
    if (c == '-') continue;
    if (HexValue(c) < 0 || digits.size() == 32) return 0;
    digits += c;
  }

  const auto valueOf = [](std::string_view hex) {
    std::uint32_t value = 0;
    for (const char c : hex) value = value << 4 | static_cast<std::uint32_t>(HexValue(c));
    return value;
  };
  switch (digits.size()) {
    case 8:
      return valueOf(digits);
    case 16:
      return valueOf(std::string_view(digits).substr(8));
    case 32: {
      std::array<std::uint8_t, 16> bytes{};
      for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(valueOf(std::string_view(digits).substr(2 * i, 2)));
      return SerialFromUuidBytes(bytes);
    }
    default:
      return 0;
  }
}

std::uint32_t SerialFromUuidBytes(const std::array<std::uint8_t, 16>& uuid) {
  std::uint32_t serial = 0;
  for (std::size_t word = 0; word < 4; ++word) {
    for (std::size_t byte = 0; byte < 4; ++byte)
      serial ^= static_cast<std::uint32_t>(uuid[4 * word + byte]) << (8 * byte);
  }
  return serial;
}

std::optional<std::uint32_t> SerialFromFileSystemUuid(std::uint8_t length,
                                                      const std::array<std::uint8_t, 16>& bytes) {
  if (length != bytes.size()) return std::nullopt;
  // The nil UUID names no file system: some kernels answer it for a volume whose own UUID
  // (as statfs derives it) is another.
  if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }))
    return std::nullopt;
  return SerialFromUuidBytes(bytes);
}

}  // namespace tavrel::platform
