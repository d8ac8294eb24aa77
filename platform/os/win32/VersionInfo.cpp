// The version information of an executable file on Windows, through version.dll.
#include "platform/os/VersionInfo.h"

#include "platform/os/win32/WideText.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace tavrel::platform {
namespace {

// Whether a query names a text value: every string of a version block sits under its
// StringFileInfo part; the fixed part and the translation table are binary.
bool NamesText(std::string_view subBlock) {
  while (!subBlock.empty() && subBlock.front() == '\\') subBlock.remove_prefix(1);
  constexpr std::string_view kStrings = "stringfileinfo";
  const std::string_view first = subBlock.substr(0, subBlock.find('\\'));
  if (first.size() != kStrings.size()) return false;
  for (std::size_t i = 0; i < first.size(); ++i)
    if ((first[i] | 0x20) != kStrings[i]) return false;
  return true;
}

}  // namespace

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
  // VerQueryValueW trusts the block's own length field; a block shorter than that is refused.
  if (block.size() < 6 || static_cast<std::size_t>(block[0] | (block[1] << 8)) > block.size())
    return std::nullopt;
  // The Unicode call: the 8-bit one would hand the text over in the system's ANSI code page,
  // which lacks most characters of any other language ("ó" is "?" under code page 1251).
  void* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(block.data(), Wide(subBlock).c_str(), &value, &length)) return std::nullopt;
  const bool text = NamesText(subBlock);
  const auto begin = reinterpret_cast<std::uintptr_t>(block.data());
  const auto end = begin + block.size();
  const auto at = reinterpret_cast<std::uintptr_t>(value);
  if (at < begin || at > end) return std::nullopt;
  const std::size_t available = static_cast<std::size_t>(end - at);
  // A text value's length counts UTF-16 units, a binary value's bytes.
  const std::size_t bytes = text ? std::size_t{length} * 2 : length;
  const std::size_t taken = bytes < available ? bytes : available;
  if (!text) return std::string(static_cast<const char*>(value), taken);
  std::u16string units(taken / 2, u'\0');
  std::memcpy(units.data(), value, units.size() * 2);
  return Utf16ToUtf8(units);
}

}  // namespace tavrel::platform
