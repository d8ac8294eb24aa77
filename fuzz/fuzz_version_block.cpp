// Fuzz target for the version-block reader and the ELF reader.
//
// Input: one byte N, then N bytes of a query path, then the rest: taken both as a version block
// and as an ELF file whose program headers are read as the module loader reads them, and whose
// version section, if found, is read as a block in turn. Each block is
// asked the query path and then what the information component asks (the first translation,
// then the ten keys of its string table). Every block is copied into an allocation of exactly its
// size, so a read past its end is a heap overflow the sanitizer reports.
#include "platform/formats/Elf.h"
#include "platform/formats/VersionBlock.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tavrel::platform;

constexpr const char* kKeys[] = {
    "CompanyName",     "FileDescription",  "FileVersion", "InternalName",   "LegalCopyright",
    "LegalTradeMarks", "OriginalFileName", "ProductName", "ProductVersion", "Comments"};

// A broken promise of the code under test: say which, and stop as a crash.
void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz_version_block: %s\n", what);
  std::abort();
}

std::string SwapAsciiCase(std::string_view text) {
  std::string swapped(text);
  for (char& ch : swapped) {
    const auto byte = static_cast<unsigned char>(ch);
    if (std::islower(byte))
      ch = static_cast<char>(std::toupper(byte));
    else if (std::isupper(byte))
      ch = static_cast<char>(std::tolower(byte));
  }
  return swapped;
}

std::optional<std::string> Ask(const std::vector<std::uint8_t>& block, std::string_view path) {
  auto answer = ReadVersionValue(block, path);
  // An answer comes from the block's bytes: a binary value is some of them, and a text value is
  // UTF-8 of at most three bytes for each 16-bit unit (a character of the basic plane, or U+FFFD
  // for a lone surrogate; a pair takes four bytes for its two units).
  if (answer)
    Require(answer->size() <= block.size() + block.size() / 2,
            "an answer is no longer than its block's text can be");
  static_cast<void>(VersionText(answer));
  return answer;
}

void ReadBlock(std::span<const std::uint8_t> bytes, std::string_view path) {
  const std::vector<std::uint8_t> block(bytes.begin(), bytes.end());
  const auto answer = Ask(block, path);
  // Keys compare without regard to case.
  Require(Ask(block, SwapAsciiCase(path)) == answer, "keys compare without regard to case");

  const auto translation = FirstTranslation(Ask(block, "\\VarFileInfo\\Translation"));
  if (!translation) return;
  const std::string table = TranslationBlockName(translation->language, translation->codePage);
  Require(table.size() == 8, "a string-table name has eight digits");
  for (const char* key : kKeys) Ask(block, "StringFileInfo\\" + table + "\\" + key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t pathLength = std::min<std::size_t>(data[0], size - 1);
  const std::string_view path(reinterpret_cast<const char*>(data + 1), pathLength);
  const std::span<const std::uint8_t> file(data + 1 + pathLength, size - 1 - pathLength);

  ReadBlock(file, path);

  // The module loader's reading: the program header table inside the bytes it has.
  const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
  if (const auto header = ParseElfHeader(bytes);
      header && header->segmentTableOffset <= bytes.size())
    if (const auto segments = ParseElfSegments(bytes.substr(header->segmentTableOffset), *header))
      Require(segments->size() == header->segmentCount, "every program header is read");

  const ReadAt read = [&](std::uint64_t offset, std::size_t length, void* out) {
    if (offset > file.size() || length > file.size() - offset) return false;
    std::memcpy(out, file.data() + offset, length);
    return true;
  };
  const auto section = FindElfSection(read, file.size(), kVersionSectionName);
  if (!section) return 0;
  Require(section->offset <= file.size() && section->size <= file.size() - section->offset,
          "a section lies inside its file");
  // The Linux version services read a section of up to the largest block there can be.
  if (section->size == 0 || section->size > kMaxVersionBlockSize) return 0;
  ReadBlock(file.subspan(section->offset, section->size), path);
  return 0;
}
