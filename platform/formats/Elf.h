// Reading ELF files: the file header, the program and section header tables, and a section by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrel::platform {

// The fields of an ELF file header that the program uses, in either class and byte order.
struct ElfHeader {
  bool wide = false;       // 64-bit (ELFCLASS64); else 32-bit
  bool bigEndian = false;  // ELFDATA2MSB; else ELFDATA2LSB
  std::uint16_t type = 0;  // e_type: 3 is a shared object
  std::uint64_t segmentTableOffset = 0;
  std::uint16_t segmentEntrySize = 0;
  std::uint16_t segmentCount = 0;
  std::uint64_t sectionTableOffset = 0;
  std::uint16_t sectionEntrySize = 0;
  std::uint16_t sectionCount = 0;
  std::uint16_t sectionNamesIndex = 0;
};

inline constexpr std::uint16_t kElfSharedObject = 3;    // ET_DYN
inline constexpr std::uint32_t kElfLoadSegment = 1;     // PT_LOAD
inline constexpr std::uint32_t kElfDynamicSegment = 2;  // PT_DYNAMIC
inline constexpr std::uint32_t kElfNoBitsSection = 8;   // SHT_NOBITS: occupies no bytes of the file

// The size of the file header, and of the program and section header entries it describes, in
// each class.
inline constexpr std::size_t ElfHeaderSize(bool wide) {
  return wide ? 64 : 52;
}
inline constexpr std::size_t ElfSegmentEntrySize(bool wide) {
  return wide ? 56 : 32;
}
inline constexpr std::size_t ElfSectionEntrySize(bool wide) {
  return wide ? 64 : 40;
}

// Whether `start`, a file's first bytes, begins with the ELF magic number.
bool HasElfMagic(std::string_view start);

// The file header from a file's first bytes; absent without the magic number, for a class or
// byte order other than the two there are, and when `start` is shorter than its class's header.
std::optional<ElfHeader> ParseElfHeader(std::string_view start);

// One entry of the program header table.
struct ElfSegment {
  std::uint32_t type = 0;
  std::uint64_t offset = 0;
  std::uint64_t fileSize = 0;
};

// The program header table from `table`, the file's bytes from the table's offset on; absent
// when its entries are smaller than the class's or `table` does not hold all of them.
std::optional<std::vector<ElfSegment>> ParseElfSegments(std::string_view table,
                                                        const ElfHeader& header);

// One entry of the section header table.
struct ElfSection {
  std::uint32_t name = 0;  // where its name starts in the section names
  std::uint32_t type = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// The section header table from `table`, the file's bytes from the table's offset on; absent
// when its entries are smaller than the class's or `table` does not hold all of them.
std::optional<std::vector<ElfSection>> ParseElfSections(std::string_view table,
                                                        const ElfHeader& header);

// Reads `size` bytes at `offset` into `out`; false when the source has not that many there.
using ReadAt = std::function<bool(std::uint64_t offset, std::size_t size, void* out)>;

struct FileRange {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// Where the ELF section called `name` lies in a file of `fileSize` bytes; absent when the file
// is no ELF file, has no such section, or any header or the section points past the end. Only
// the header, the section table and the section names are read, not the whole file.
std::optional<FileRange> FindElfSection(const ReadAt& read, std::uint64_t fileSize,
                                        std::string_view name);

}  // namespace tavrel::platform
