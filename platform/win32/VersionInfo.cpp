// The version information of an executable file on Windows, through version.dll.
#include "platform/VersionInfo.h"

#include <windows.h>

#include <cstdint>

namespace tavrel::platform {

std::uint32_t FileVersionInfoSize(const std::string& path) {
  DWORD handle = 0;
  return ::GetFileVersionInfoSizeA(path.c_str(), &handle);
}

std::vector<std::uint8_t> FileVersionInfo(const std::string& path, std::uint32_t size) {
  std::vector<std::uint8_t> block(size, 0);
  // A failure leaves the block zero-filled, and every query of it then fails.
  if (size > 0) ::GetFileVersionInfoA(path.c_str(), 0, size, block.data());
  return block;
}

std::optional<std::string> QueryVersionValue(std::vector<std::uint8_t>& block,
                                             const std::string& subBlock) {
  // VerQueryValueA trusts the block's own length field; a block shorter than that is refused.
  if (block.size() < 6 || static_cast<std::size_t>(block[0] | (block[1] << 8)) > block.size())
    return std::nullopt;
  void* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueA(block.data(), subBlock.c_str(), &value, &length)) return std::nullopt;
  const auto begin = reinterpret_cast<std::uintptr_t>(block.data());
  const auto end = begin + block.size();
  const auto at = reinterpret_cast<std::uintptr_t>(value);
  if (at < begin || at > end) return std::nullopt;
  const std::size_t available = static_cast<std::size_t>(end - at);
  return std::string(static_cast<const char*>(value), length < available ? length : available);
}

}  // namespace tavrel::platform
