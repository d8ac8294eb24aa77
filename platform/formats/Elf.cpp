// Reading ELF files: the file header, the program and section header tables, and a section by name.
#include "platform/formats/Elf.h"

#include <string>

namespace tavrel::platform {
namespace {

// The unsigned field of `size` bytes at `at` of `bytes`, which the caller has checked holds it.
std::uint64_t Field(std::string_view bytes, std::size_t at, std::size_t size, bool bigEndian) {
  // Bytes are taken from the most significant down, so little-endian fields are read backwards: 34
  // 12 gives 0x12, then 0x1234. The cast to unsigned char keeps bytes from 0x80 up from being
  // sign-extended over the higher bits.
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t index = at + (bigEndian ? i : size - 1 - i);
    value = (value << 8) | static_cast<unsigned char>(bytes[index]);
  }
  return value;
}

// Whether a range lies inside a total. It subtracts only after the offset is known to fit, because
// offset + size could wrap around for huge values and look small. An empty range right at the end
// is accepted.
bool Within(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
  return offset <= total && size <= total - offset;
}

// The `count` entries of `entrySize` bytes that `table` must hold, each made by `parse` from its
// first `minEntrySize` bytes; absent when the entries are smaller than that or do not all fit.
template <class Entry, class Parse>
std::optional<std::vector<Entry>> ParseTable(std::string_view table, std::size_t entrySize,
                                             std::size_t count, std::size_t minEntrySize,
                                             const Parse& parse) {
  // Compared by division: count times entry size fits in 32 bits, but says nothing of `table`.
  if (entrySize < minEntrySize || (count > 0 && count > table.size() / entrySize))
    return std::nullopt;
  std::vector<Entry> entries;
  // The check above has bounded the count by the bytes really present, so a header cannot make
  // this reserve more entries than the table holds.
  entries.reserve(count);
  // Steps by the file's own entry size but hands over only the part the class defines, so larger
  // entries are accepted and their tails ignored.
  for (std::size_t i = 0; i < count; ++i)
    entries.push_back(parse(table.substr(i * entrySize, minEntrySize)));
  return entries;
}

}  // namespace

// The literal is split because "E" is a hexadecimal digit and would otherwise be read as part of
// the \x escape. A start shorter than four bytes compares unequal.
bool HasElfMagic(std::string_view start) {
  return start.substr(0, 4) == std::string_view(
                                   "\x7F"
                                   "ELF",
                                   4);
}

// The checks run in a needed order: the 16 identification bytes give the class, the class gives
// the header size, and only then are the other fields read.
std::optional<ElfHeader> ParseElfHeader(std::string_view start) {
  if (!HasElfMagic(start) || start.size() < 16) return std::nullopt;
  const char elfClass = start[4];
  const char byteOrder = start[5];
  if ((elfClass != 1 && elfClass != 2) || (byteOrder != 1 && byteOrder != 2)) return std::nullopt;
  ElfHeader header;
  header.wide = elfClass == 2;
  header.bigEndian = byteOrder == 2;
  // Field does no bounds check of its own; this line covers every read below, the last of which
  // ends exactly at byte 64 or 52.
  if (start.size() < ElfHeaderSize(header.wide)) return std::nullopt;
  const auto at = [&](std::size_t offset, std::size_t size) {
    return Field(start, offset, size, header.bigEndian);
  };
  const auto half = [&](std::size_t offset) { return static_cast<std::uint16_t>(at(offset, 2)); };
  header.type = half(0x10);
  // The entry address and both table offsets take 8 bytes in the 64-bit class and 4 in the 32-bit
  // one, so everything after them sits at different places.
  if (header.wide) {
    header.segmentTableOffset = at(0x20, 8);
    header.sectionTableOffset = at(0x28, 8);
    header.segmentEntrySize = half(0x36);
    header.segmentCount = half(0x38);
    header.sectionEntrySize = half(0x3A);
    header.sectionCount = half(0x3C);
    header.sectionNamesIndex = half(0x3E);
  } else {
    header.segmentTableOffset = at(0x1C, 4);
    header.sectionTableOffset = at(0x20, 4);
    header.segmentEntrySize = half(0x2A);
    header.segmentCount = half(0x2C);
    header.sectionEntrySize = half(0x2E);
    header.sectionCount = half(0x30);
    header.sectionNamesIndex = half(0x32);
  }
  return header;
}

// A count of 0 gives an empty table, but only if the header still states a large enough entry
// size; an entry size of 0 gives nothing at all.
std::optional<std::vector<ElfSegment>> ParseElfSegments(std::string_view table,
                                                        const ElfHeader& header) {
  const bool wide = header.wide;
  return ParseTable<ElfSegment>(table, header.segmentEntrySize, header.segmentCount,
                                ElfSegmentEntrySize(wide), [&](std::string_view entry) {
                                  const auto at = [&](std::size_t offset, std::size_t size) {
                                    return Field(entry, offset, size, header.bigEndian);
                                  };
                                  ElfSegment segment;
                                  segment.type = static_cast<std::uint32_t>(at(0, 4));
                                  // In the 64-bit class the segment's flags come right after its
                                  // type, which puts the offset at 8 instead of 4.
                                  segment.offset = wide ? at(0x08, 8) : at(0x04, 4);
                                  segment.fileSize = wide ? at(0x20, 8) : at(0x10, 4);
                                  return segment;
                                });
}

std::optional<std::vector<ElfSection>> ParseElfSections(std::string_view table,
                                                        const ElfHeader& header) {
  const bool wide = header.wide;
  return ParseTable<ElfSection>(table, header.sectionEntrySize, header.sectionCount,
                                ElfSectionEntrySize(wide), [&](std::string_view entry) {
                                  const auto at = [&](std::size_t offset, std::size_t size) {
                                    return Field(entry, offset, size, header.bigEndian);
                                  };
                                  ElfSection section;
                                  section.name = static_cast<std::uint32_t>(at(0, 4));
                                  section.type = static_cast<std::uint32_t>(at(4, 4));
                                  // Name and type sit at the same place in both classes; the flags
                                  // and address between them and the offset are wider in the
                                  // 64-bit class.
                                  section.offset = wide ? at(0x18, 8) : at(0x10, 4);
                                  section.size = wide ? at(0x20, 8) : at(0x14, 4);
                                  return section;
                                });
}

// Goes from the header to the section table, then to the section holding the names, and finally
// compares each section's name. A failed read or a range outside the file at any step ends the
// search with nothing.
std::optional<FileRange> FindElfSection(const ReadAt& read, std::uint64_t fileSize,
                                        std::string_view name) {
  // The bytes at `offset`, all `size` of them, or nothing.
  const auto bytes = [&](std::uint64_t offset, std::uint64_t size) -> std::optional<std::string> {
    // Checked before the string is allocated, so a size taken from the file cannot ask for more
    // memory than the file's own length.
    if (!Within(offset, size, fileSize)) return std::nullopt;
    std::string out(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !read(offset, out.size(), out.data())) return std::nullopt;
    return out;
  };
  // 64 bytes hold the larger header. A shorter file is still tried, since a 32-bit header needs
  // only 52.
  const auto start = bytes(0, fileSize < 64 ? fileSize : 64);
  const auto header = start ? ParseElfHeader(*start) : std::nullopt;
  if (!header) return std::nullopt;
  // A count of 0 or a names index in the reserved range means extended numbering, which a
  // file with this few sections never needs.
  if (header->sectionCount == 0 || header->sectionNamesIndex >= header->sectionCount)
    return std::nullopt;
  // Widened to 64 bits before multiplying; two 16-bit values give at most 4294836225, so the
  // product cannot overflow.
  const auto table = bytes(header->sectionTableOffset,
                           std::uint64_t{header->sectionCount} * header->sectionEntrySize);
  const auto sections = table ? ParseElfSections(*table, *header) : std::nullopt;
  if (!sections) return std::nullopt;

  // The index is in range: it was checked against the section count, and the parsed table has
  // exactly that many entries.
  const ElfSection& namesSection = (*sections)[header->sectionNamesIndex];
  if (namesSection.type == kElfNoBitsSection) return std::nullopt;
  const auto names = bytes(namesSection.offset, namesSection.size);
  if (!names) return std::nullopt;
  // For ".text" six bytes must remain from the name's start. The zero after them keeps ".text.hot"
  // from matching. The start is tested against the size first, so the subtraction cannot wrap.
  for (const ElfSection& section : *sections) {
    // The name and its terminating zero, all inside the names.
    if (section.name >= names->size() || names->size() - section.name < name.size() + 1 ||
        std::string_view(*names).substr(section.name, name.size()) != name ||
        (*names)[section.name + name.size()] != '\0')
      continue;
    // The first section with the name decides; if it has no bytes in the file or runs past the
    // end, later ones are not tried.
    if (section.type == kElfNoBitsSection || !Within(section.offset, section.size, fileSize))
      return std::nullopt;
    return FileRange{section.offset, section.size};
  }
  return std::nullopt;
}

}  // namespace tavrel::platform
