// Reading the 32-bit version-information block format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavrel::platform {

// The answer to a query of a version block: for a binary value its bytes unchanged, as many as
// the block reports; for a text value its UTF-16 units as UTF-8 (a lone surrogate as U+FFFD),
// with its terminating zero where the block stores one.
// `subBlock` is a UTF-8 path of keys separated by backslashes, compared without regard to case:
// "\" or "" names the fixed part, "\VarFileInfo\Translation" the translation table and
// "StringFileInfo\040904E4\CompanyName" a string. Absent when a key is missing, and whenever
// the block is malformed or truncated along the way: nothing outside `block` is ever read.
std::optional<std::string> ReadVersionValue(std::span<const std::uint8_t> block,
                                            std::string_view subBlock);

// A text answer as the zero-terminated string it holds: "" when absent.
std::string VersionText(const std::optional<std::string>& value);

struct Translation {
  std::uint16_t language = 0;
  std::uint16_t codePage = 0;
};

// The first entry of a translation-table answer; absent when it holds less than one entry.
std::optional<Translation> FirstTranslation(const std::optional<std::string>& value);

// The string-table name of a translation: language then code page, four uppercase
// hexadecimal digits each ("040904E4").
std::string TranslationBlockName(std::uint16_t language, std::uint16_t codePage);

// The ELF section of a Linux executable that carries its version block (see resources/); Elf.h
// finds it.
inline constexpr std::string_view kVersionSectionName = ".tavrel.version";

// The largest version block there can be: its length is a 16-bit field.
inline constexpr std::uint64_t kMaxVersionBlockSize = 0xFFFF;

}  // namespace tavrel::platform
