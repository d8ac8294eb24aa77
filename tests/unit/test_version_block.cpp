// Tests of the version-block reader (fixtures compiled by windres, malformed and truncated
// blocks, ELF sections) and of the program's own version resource read through the platform.
#include "data/VersionFixtures.h"
#include "platform/formats/Elf.h"
#include "platform/formats/VersionBlock.h"
#include "platform/os/System.h"
#include "platform/os/VersionInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace tavrel::test {
namespace {

using platform::FirstTranslation;
using platform::ReadVersionValue;
using platform::VersionText;

std::span<const std::uint8_t> FixtureBlock(std::string_view name) {
  for (const auto& fixture : kVersionFixtures)
    if (name == fixture.name) return fixture.block;
  ADD_FAILURE() << "no fixture " << name;
  return {};
}

void ExpectAnswer(const VersionQuery& query, const std::optional<std::string>& answer) {
  SCOPED_TRACE(std::string(query.fixture) + ": " + query.subBlock);
  ASSERT_EQ(answer.has_value(), query.expected.has_value());
  if (!answer) return;
  if (query.kind == Answer::kText) {
    EXPECT_EQ(VersionText(answer), *query.expected);
  } else {
    EXPECT_EQ(*answer, *query.expected);
  }
}

TEST(VersionBlock, AnswersQueriesOfCompiledScripts) {
  for (const auto& query : VersionQueries())
    ExpectAnswer(query, ReadVersionValue(FixtureBlock(query.fixture), query.subBlock));
}

// What the information component does: the first translation names the string table.
TEST(VersionBlock, FirstTranslationNamesTheStringTable) {
  struct Case {
    const char* fixture;
    std::optional<std::string> tableName;
    std::string companyName;
  };
  const Case cases[] = {
      {"program", "040904E4", ProgramCompanyName()},
      {"version_cp04b0", "040904B0", "Acme Unicode"},
      {"version_cpfde9", "0C0AFDE9", "Ediciones \u00D1and\u00FA"},
      {"version_two_translations", "040704E4", "First"},
      {"version_no_translation", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const auto block = FixtureBlock(c.fixture);
    const auto translation =
        FirstTranslation(ReadVersionValue(block, "\\VarFileInfo\\Translation"));
    ASSERT_EQ(translation.has_value(), c.tableName.has_value());
    if (!translation) continue;
    const auto name = platform::TranslationBlockName(translation->language, translation->codePage);
    EXPECT_EQ(name, *c.tableName);
    EXPECT_EQ(VersionText(ReadVersionValue(block, "StringFileInfo\\" + name + "\\CompanyName")),
              c.companyName);
  }
}

TEST(VersionBlock, TranslationBlockName) {
  struct Case {
    std::uint16_t language, codePage;
    const char* name;
  };
  const Case cases[] = {
      {0x0409, 0x04E4, "040904E4"}, {0x0409, 0x04B0, "040904B0"}, {0x0C0A, 0xFDE9, "0C0AFDE9"},
      {0x0007, 0x000A, "0007000A"}, {0x0000, 0x0000, "00000000"}, {0xFFFF, 0xFFFF, "FFFFFFFF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::TranslationBlockName(c.language, c.codePage), c.name);
}

TEST(VersionBlock, FirstTranslationNeedsAWholeEntry) {
  using namespace std::string_literals;
  struct Case {
    std::optional<std::string> answer;
    std::optional<std::uint32_t> entry;  // language in the high half, code page in the low
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {""s, std::nullopt},
      {"\x09\x04\xE4"s, std::nullopt},
      {"\x09\x04\xE4\x04"s, 0x040904E4},
      {"\x07\x04\xE4\x04\x09\x04\xB0\x04"s, 0x040704E4},
      {"\xFF\xFF\x00\x00\x01"s, 0xFFFF0000},
  };
  for (const auto& c : cases) {
    const auto translation = FirstTranslation(c.answer);
    ASSERT_EQ(translation.has_value(), c.entry.has_value());
    if (translation) {
      EXPECT_EQ((std::uint32_t{translation->language} << 16) | translation->codePage, *c.entry);
    }
  }
}

// ---- Malformed blocks: the reader answers "absent" and never reads outside the block. ----

// Each query of the program's block, on a copy of exactly the block's size, so that a read
// past its end is a read past a heap allocation (which the sanitizer builds catch).
std::vector<std::optional<std::string>> AskAll(const std::vector<std::uint8_t>& bytes) {
  const std::vector<std::uint8_t> exact(bytes);
  std::vector<std::optional<std::string>> answers;
  for (const auto& query : VersionQueries())
    if (std::string_view(query.fixture) == "program")
      answers.push_back(ReadVersionValue(exact, query.subBlock));
  return answers;
}

// Every fixture's block cut at every length, as a file cut short gives it: no query answers,
// neither those the whole block answers nor the translation the information component asks
// first (and without which it asks nothing more).
TEST(VersionBlock, EveryTruncationAnswersNothing) {
  for (const auto& fixture : kVersionFixtures) {
    SCOPED_TRACE(fixture.name);
    std::vector<std::string> subBlocks = {"\\VarFileInfo\\Translation"};
    for (const auto& query : VersionQueries())
      if (std::string_view(query.fixture) == fixture.name) subBlocks.push_back(query.subBlock);
    for (std::size_t size = 0; size < fixture.block.size(); ++size) {
      // A copy of exactly the cut size: a read past its end is a read past a heap allocation.
      const std::vector<std::uint8_t> cut(fixture.block.begin(), fixture.block.begin() + size);
      for (const auto& subBlock : subBlocks)
        EXPECT_FALSE(ReadVersionValue(cut, subBlock).has_value())
            << "cut to " << size << ": " << subBlock;
    }
  }
}

// The offset of the node whose key is `key`; the root for an empty key.
std::size_t NodeOffset(std::span<const std::uint8_t> block, std::u16string_view key) {
  if (key.empty()) return 0;
  std::vector<std::uint8_t> pattern;
  for (const char16_t unit : key) {
    pattern.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    pattern.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  pattern.insert(pattern.end(), {0, 0});
  const auto found = std::search(block.begin(), block.end(), pattern.begin(), pattern.end());
  EXPECT_NE(found, block.end());
  return static_cast<std::size_t>(found - block.begin()) - 6;
}

TEST(VersionBlock, MalformedNodesAnswerNothing) {
  using namespace std::string_literals;
  constexpr std::size_t kLength = 0, kValueLength = 2;
  const auto size = static_cast<std::uint16_t>(sizeof kProgramBlock);
  const std::string table = "StringFileInfo\\040904E4\\";
  struct Case {
    const char* what;
    std::u16string_view node;
    std::size_t field;
    std::uint16_t value;
    std::string query;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"root longer than the block", u"", kLength, static_cast<std::uint16_t>(size + 1), "\\",
       std::nullopt},
      {"root of length zero", u"", kLength, 0, table + "Comments", std::nullopt},
      {"root shorter than a header", u"", kLength, 5, "\\", std::nullopt},
      {"root shorter than its key", u"", kLength, 20, "\\", std::nullopt},
      {"fixed part past the root", u"", kValueLength, 0xFFFF, "\\", std::nullopt},
      {"node of length zero", u"CompanyName", kLength, 0, table + "CompanyName", std::nullopt},
      {"node of length zero before the key", u"CompanyName", kLength, 0, table + "Comments",
       std::nullopt},
      {"node longer than its parent", u"CompanyName", kLength, 0xFFFF, table + "CompanyName",
       std::nullopt},
      {"text longer than its node", u"FileDescription", kValueLength, 0x7FFF,
       table + "FileDescription", std::nullopt},
      {"table longer than its parent", u"040904E4", kLength, 0x1000, table + "Comments",
       std::nullopt},
      {"binary value longer than its node", u"Translation", kValueLength, 0x100,
       "\\VarFileInfo\\Translation", std::nullopt},
      {"translation of half an entry", u"Translation", kValueLength, 2,
       "\\VarFileInfo\\Translation", "\x09\x04"s},
      {"text of length zero", u"Comments", kValueLength, 0, table + "Comments", ""s},
      // The sibling before the one asked for is intact: its answer stands.
      {"node after the key longer than its parent", u"Comments", kLength, 0xFFFF,
       table + "CompanyName", ProgramCompanyName() + '\0'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> block(std::begin(kProgramBlock), std::end(kProgramBlock));
    const std::size_t at = NodeOffset(block, c.node) + c.field;
    block[at] = static_cast<std::uint8_t>(c.value & 0xFF);
    block[at + 1] = static_cast<std::uint8_t>(c.value >> 8);
    EXPECT_EQ(ReadVersionValue(std::vector<std::uint8_t>(block), c.query), c.expected);
  }
}

TEST(VersionBlock, KeyWithoutTerminatorAnswersNothing) {
  // A lone root node whose key runs to the end of the node, and one whose key's zero lies
  // outside it.
  const std::vector<std::uint8_t> open = {12, 0, 0, 0, 0, 0, 'V', 0, 'S', 0, '_', 0};
  const std::vector<std::uint8_t> cut = {10, 0, 0, 0, 0, 0, 'V', 0, 'S', 0, 0, 0};
  EXPECT_EQ(ReadVersionValue(open, "\\"), std::nullopt);
  EXPECT_EQ(ReadVersionValue(cut, "\\"), std::nullopt);
  // The same node with its terminator inside answers its (empty) value.
  const std::vector<std::uint8_t> closed = {12, 0, 0, 0, 0, 0, 'V', 0, 'S', 0, 0, 0};
  EXPECT_EQ(ReadVersionValue(closed, "\\"), std::string());

  std::vector<std::uint8_t> block(std::begin(kProgramBlock), std::end(kProgramBlock));
  const std::size_t node = NodeOffset(block, u"Comments");
  const std::size_t end = node + (block[node] | (block[node + 1] << 8));
  std::fill(block.begin() + static_cast<std::ptrdiff_t>(node + 6),
            block.begin() + static_cast<std::ptrdiff_t>(end), 'A');
  EXPECT_EQ(ReadVersionValue(block, "StringFileInfo\\040904E4\\Comments"), std::nullopt);
}

// A value of length zero is empty, and lies where its node ends when the key fills the node: the
// 4-byte alignment after the key would put it past the node, here past the whole block. (Checked
// with the alignment unclamped, in a build with the library's assertions: the second row aborts.)
TEST(VersionBlock, EmptyValueAtTheEndOfItsNode) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> block;
  } cases[] = {
      {"key ending on a 4-byte boundary", {12, 0, 0, 0, 0, 0, 'V', 0, 'S', 0, 0, 0}},
      {"key ending between boundaries", {10, 0, 0, 0, 0, 0, 'V', 0, 0, 0}},
      {"text key ending between boundaries", {10, 0, 0, 0, 1, 0, 'V', 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadVersionValue(c.block, "\\"), std::string()) << c.what;
}

TEST(VersionBlock, CorruptedBytesStayInBounds) {
  const std::vector<std::uint8_t> block(std::begin(kProgramBlock), std::end(kProgramBlock));
  for (std::size_t at = 0; at < block.size(); ++at) {
    for (const std::uint8_t value : {0x00, 0x01, 0x7F, 0xFF}) {
      auto corrupted = block;
      corrupted[at] = value;
      for (const auto& answer : AskAll(corrupted))
        if (answer) {
          ASSERT_LE(answer->size(), block.size()) << "byte " << at;
        }
    }
  }
}

// ---- ELF sections ----

struct ElfLayout {
  bool wide = true;
  bool bigEndian = false;
  char magic = 'F';
  std::uint8_t elfClass = 0;  // 0: as `wide` says
  std::int64_t tableShift = 0;
  std::uint16_t count = 3;
  std::uint16_t namesIndex = 1;
  std::uint16_t entrySize = 0;  // 0: the right one
  std::uint32_t sectionType = 1;
  std::uint32_t sectionName = 11;
  std::int64_t sectionShift = 0;
  std::uint64_t sectionExtra = 0;
};

constexpr std::string_view kPayload = "version block";

// A small ELF file: header, section names, the payload, then the section table (null entry,
// names, ".tavrel.version").
std::vector<std::uint8_t> MakeElf(const ElfLayout& layout) {
  const std::size_t headerSize = layout.wide ? 64 : 52;
  const std::size_t entrySize = layout.wide ? 64 : 40;
  const std::string names("\0.shstrtab\0.tavrel.version\0", 27);
  const std::size_t namesAt = headerSize;
  const std::size_t payloadAt = namesAt + names.size();
  const std::size_t tableAt = (payloadAt + kPayload.size() + 7) & ~std::size_t{7};
  std::vector<std::uint8_t> file(tableAt + 3 * entrySize, 0);
  const auto put = [&](std::size_t at, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      const std::size_t shift = 8 * (layout.bigEndian ? size - 1 - i : i);
      file[at + i] = static_cast<std::uint8_t>(value >> shift);
    }
  };
  const std::uint8_t ident[] = {
      0x7F,
      'E',
      'L',
      static_cast<std::uint8_t>(layout.magic),
      static_cast<std::uint8_t>(layout.elfClass ? layout.elfClass : (layout.wide ? 2 : 1)),
      static_cast<std::uint8_t>(layout.bigEndian ? 2 : 1),
      1};
  std::memcpy(file.data(), ident, sizeof ident);
  const std::uint64_t tableOffset = tableAt + layout.tableShift;
  const std::uint16_t entry = layout.entrySize ? layout.entrySize : entrySize;
  if (layout.wide) {
    put(0x28, tableOffset, 8), put(0x3A, entry, 2), put(0x3C, layout.count, 2);
    put(0x3E, layout.namesIndex, 2);
  } else {
    put(0x20, tableOffset, 4), put(0x2E, entry, 2), put(0x30, layout.count, 2);
    put(0x32, layout.namesIndex, 2);
  }
  std::memcpy(file.data() + namesAt, names.data(), names.size());
  std::memcpy(file.data() + payloadAt, kPayload.data(), kPayload.size());
  const auto section = [&](std::size_t index, std::uint32_t name, std::uint32_t type,
                           std::uint64_t offset, std::uint64_t size) {
    const std::size_t at = tableAt + index * entrySize;
    put(at, name, 4), put(at + 4, type, 4);
    if (layout.wide) {
      put(at + 0x18, offset, 8), put(at + 0x20, size, 8);
    } else {
      put(at + 0x10, offset, 4), put(at + 0x14, size, 4);
    }
  };
  section(1, 1, 3, namesAt, names.size());
  section(2, layout.sectionName, layout.sectionType, payloadAt + layout.sectionShift,
          kPayload.size() + layout.sectionExtra);
  return file;
}

std::optional<std::string> ElfPayload(const std::vector<std::uint8_t>& file) {
  const platform::ReadAt read = [&](std::uint64_t offset, std::size_t size, void* out) {
    if (offset > file.size() || size > file.size() - offset) return false;
    std::memcpy(out, file.data() + offset, size);
    return true;
  };
  const auto range = platform::FindElfSection(read, file.size(), platform::kVersionSectionName);
  if (!range) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(file.data() + range->offset), range->size);
}

TEST(ElfSection, FoundOnlyWhereEverythingFits) {
  struct Case {
    const char* what;
    ElfLayout layout;
    bool found;
  };
  const Case cases[] = {
      {"64-bit little-endian", {}, true},
      {"64-bit big-endian", {.bigEndian = true}, true},
      {"32-bit little-endian", {.wide = false}, true},
      {"32-bit big-endian", {.wide = false, .bigEndian = true}, true},
      {"no ELF magic", {.magic = 'X'}, false},
      {"unknown class", {.elfClass = 3}, false},
      {"section table past the end", {.tableShift = 8}, false},
      {"section table far past the end", {.tableShift = 1ll << 40}, false},
      {"no sections", {.count = 0}, false},
      {"names index past the table", {.namesIndex = 3}, false},
      {"entries too small", {.entrySize = 16}, false},
      {"entries larger than the file allows", {.entrySize = 0x4000}, false},
      {"section occupying no bytes", {.sectionType = 8}, false},
      {"name past the names", {.sectionName = 27}, false},
      {"another name", {.sectionName = 1}, false},
      {"section past the end", {.sectionShift = 1 << 20}, false},
      {"section running past the end", {.sectionExtra = 1ull << 63}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto payload = ElfPayload(MakeElf(c.layout));
    ASSERT_EQ(payload.has_value(), c.found);
    if (payload) {
      EXPECT_EQ(*payload, kPayload);
    }
  }
}

TEST(ElfSection, EveryTruncationFindsNothing) {
  for (const bool wide : {true, false}) {
    const auto file = MakeElf({.wide = wide});
    for (std::size_t size = 0; size < file.size(); ++size)
      EXPECT_EQ(ElfPayload({file.begin(), file.begin() + size}), std::nullopt) << size;
  }
}

// The program headers the module loader checks, in each class and byte order: every byte the
// reader should skip is 0xEE, so a field read from the wrong place shows. (Seen failing with the
// 32-bit file size read at the 64-bit entry's offset.)
TEST(ElfSegments, ReadInEachClassAndByteOrder) {
  const platform::ElfSegment segments[] = {{1, 0x1122, 0x3344}, {2, 0x55667788, 0x99AABBCC}};
  for (const bool wide : {true, false}) {
    for (const bool bigEndian : {false, true}) {
      SCOPED_TRACE(std::string(wide ? "64-bit" : "32-bit") + (bigEndian ? " big" : " little"));
      const std::size_t headerSize = wide ? 64 : 52;
      const std::size_t entry = wide ? 56 : 32;
      std::string file(headerSize + 2 * entry, '\xEE');
      const auto put = [&](std::size_t at, std::uint64_t value, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
          file[at + i] = static_cast<char>(value >> (8 * (bigEndian ? size - 1 - i : i)));
      };
      file.replace(0, 7,
                   std::string("\x7F"
                               "ELF") +
                       char(wide ? 2 : 1) + char(bigEndian ? 2 : 1) + char(1));
      put(0x10, 3, 2);
      put(wide ? 0x20 : 0x1C, headerSize, wide ? 8 : 4);
      put(wide ? 0x36 : 0x2A, entry, 2), put(wide ? 0x38 : 0x2C, 2, 2);
      for (std::size_t i = 0; i < 2; ++i) {
        const std::size_t at = headerSize + i * entry;
        put(at, segments[i].type, 4);
        put(at + (wide ? 0x08 : 0x04), segments[i].offset, wide ? 8 : 4);
        put(at + (wide ? 0x20 : 0x10), segments[i].fileSize, wide ? 8 : 4);
      }

      const auto header = platform::ParseElfHeader(file);
      ASSERT_TRUE(header.has_value());
      EXPECT_EQ(header->wide, wide);
      EXPECT_EQ(header->bigEndian, bigEndian);
      EXPECT_EQ(header->type, platform::kElfSharedObject);
      EXPECT_EQ(header->segmentTableOffset, headerSize);
      const std::string_view table = std::string_view(file).substr(headerSize);
      const auto parsed = platform::ParseElfSegments(table, *header);
      ASSERT_TRUE(parsed.has_value());
      ASSERT_EQ(parsed->size(), 2u);
      for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ((*parsed)[i].type, segments[i].type);
        EXPECT_EQ((*parsed)[i].offset, segments[i].offset);
        EXPECT_EQ((*parsed)[i].fileSize, segments[i].fileSize);
      }
      // A table one byte short, or entries smaller than the class's, give nothing.
      EXPECT_FALSE(platform::ParseElfSegments(table.substr(0, 2 * entry - 1), *header));
      auto small = *header;
      small.segmentEntrySize = static_cast<std::uint16_t>(entry - 1);
      EXPECT_FALSE(platform::ParseElfSegments(table, small));
      // A header cut before its last field gives nothing.
      EXPECT_FALSE(platform::ParseElfHeader(std::string_view(file).substr(0, headerSize - 1)));
    }
  }
}

// ---- The program's version resource, read the way the information component reads it ----

void ExpectProgramVersion(const std::string& path) {
  SCOPED_TRACE(path);
  const std::uint32_t size = platform::FileVersionInfoSize(path);
  ASSERT_GT(size, 0u);
  auto block = platform::FileVersionInfo(path, size);
  ASSERT_EQ(block.size(), size);
  const auto translation =
      FirstTranslation(platform::QueryVersionValue(block, "\\VarFileInfo\\Translation"));
  ASSERT_TRUE(translation.has_value());
  EXPECT_EQ(platform::TranslationBlockName(translation->language, translation->codePage),
            "040904E4");
  for (const auto& query : VersionQueries())
    if (std::string_view(query.fixture) == "program")
      ExpectAnswer(query, platform::QueryVersionValue(block, query.subBlock));
}

std::string Directory(const std::string& path) {
  return path.substr(0, path.find_last_of("/\\") + 1);
}

TEST(ProgramVersion, ThisExecutableCarriesIt) {
  ExpectProgramVersion(platform::ExecutablePath());
}

TEST(ProgramVersion, TheProgramCarriesIt) {
  ExpectProgramVersion(Directory(platform::ExecutablePath()) + TAVREL_PROGRAM_RELATIVE);
}

}  // namespace
}  // namespace tavrel::test
