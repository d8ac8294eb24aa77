// The version information of an executable file: its size, its block and the values in it.
#pragma once

#include "platform/formats/VersionBlock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform {

// The size of the file's version information; 0 when it has none or cannot be read.
// Windows: GetFileVersionInfoSizeA. Linux: the version section of an ELF executable.
std::uint32_t FileVersionInfoSize(const std::string& path);

// A zero-filled block of `size` bytes, filled with the file's version information as far as it
// goes (GetFileVersionInfoA on Windows; the version section on Linux).
std::vector<std::uint8_t> FileVersionInfo(const std::string& path, std::uint32_t size);

// The value at `subBlock` in a block that FileVersionInfo filled, as ReadVersionValue describes
// it (text as UTF-8); absent when the query fails. Windows: VerQueryValueW, a value under
// StringFileInfo taken as text. Linux: ReadVersionValue.
std::optional<std::string> QueryVersionValue(std::vector<std::uint8_t>& block,
                                             const std::string& subBlock);

}  // namespace tavrel::platform
