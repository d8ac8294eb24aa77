// Bad input from outside the program: odd windir values, computer names too long for the
// rename, and version blocks corrupted in ways the reader's own tests do not try.
// The platform's rules and expectations come from tests/support/<system>/BadInput.cpp.
#include "data/VersionFixtures.h"
#include "fingerprint/Fingerprint.h"
#include "platform/formats/VersionBlock.h"
#include "platform/os/System.h"
#include "platform/os/Volume.h"
#include "tests/support/BadInput.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrel::test {
namespace {

using platform::ReadVersionValue;

// ---- windir ----

TEST(BadWindir, CodeComesFromTheRootOrIsZeros) {
  for (const auto& c : WindirCases()) {
    SCOPED_TRACE(c.what);
    const ScopedEnvironment windir("windir", c.windir);
    // Read whole, however long: a fixed buffer would cut it.
    const std::string value = platform::EnvironmentVariable("windir");
    EXPECT_EQ(value.size(), c.windir.size());
    EXPECT_TRUE(value == c.windir);
    EXPECT_EQ(platform::SystemVolumeRoot(value), c.root);
    EXPECT_EQ(GetMachineFingerprint(), c.code);
  }
}

// ---- Computer names ----

// (The rename buffer's cut, bytes and zeros included: the system tests' table.)

// Windows keeps a new name for its next start; the rename must hand it at most 15 characters.
// (On Linux the rename takes effect at once: see the system tests' private UTS namespace.)
TEST(BadComputerName, RenameStoresAtMostFifteenCharacters) {
  if (!RenameWaitsForRestart()) GTEST_SKIP() << "a rename here would rename this machine";
  const auto before = PendingComputerName();
  struct Case {
    std::string name;
    std::string stored;
  };
  const Case cases[] = {
      {"TAVRELFIFTEENCH", "TAVRELFIFTEENCH"},
      {"TAVRELSIXTEENCHX", "TAVRELSIXTEENCH"},
      {std::string(300, 'N'), std::string(15, 'N')},
      // Characters a computer name cannot hold: Wine stores each as "_" (Windows may refuse),
      // one for each character of the UTF-8, and one for each byte that is not UTF-8.
      {"\xC3\x91"
       "AND\xC3\x9A-C\xC3\x93"
       "DIGO-LARGO",
       "_AND_-C_DIGO-LA"},
      {"\xD1"
       "AND\xDA-C\xD3"
       "DIGO-LARGO",
       "_AND_-C_DIGO-LA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 20));
    SetPendingComputerName("TAVREL-BEFORE");
    platform::RenameComputer(c.name);
    EXPECT_EQ(PendingComputerName(), c.stored);
  }
  SetPendingComputerName(before);
  EXPECT_EQ(PendingComputerName(), before);
}

// ---- Version blocks ----

// Asks what the information component asks: the translation, then (when it names a string
// table) four of the keys; a key it cannot ask is absent. Every block is a copy of exactly its
// size, so a read past its end is a read past a heap allocation (which the sanitizer build
// catches).
std::vector<std::optional<std::string>> AskLikeTheComponent(std::vector<std::uint8_t> bytes) {
  const std::vector<std::uint8_t> block(std::move(bytes));
  const auto translation = ReadVersionValue(block, "\\VarFileInfo\\Translation");
  std::vector<std::optional<std::string>> answers = {translation};
  const auto first = platform::FirstTranslation(translation);
  for (const char* key : {"CompanyName", "FileDescription", "LegalCopyright", "Comments"}) {
    answers.push_back(first ? ReadVersionValue(block, "StringFileInfo\\" +
                                                          platform::TranslationBlockName(
                                                              first->language, first->codePage) +
                                                          "\\" + key)
                            : std::nullopt);
  }
  return answers;
}

std::vector<std::uint8_t> ProgramBlock() {
  return {std::begin(kProgramBlock), std::end(kProgramBlock)};
}

void PutWord(std::vector<std::uint8_t>& block, std::size_t at, std::uint16_t value) {
  block[at] = static_cast<std::uint8_t>(value & 0xFF);
  block[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::size_t Find(const std::vector<std::uint8_t>& block, std::u16string_view key) {
  std::vector<std::uint8_t> pattern;
  for (const char16_t unit : key) pattern.insert(pattern.end(), {std::uint8_t(unit), 0});
  const auto found = std::search(block.begin(), block.end(), pattern.begin(), pattern.end());
  EXPECT_NE(found, block.end());
  return static_cast<std::size_t>(found - block.begin());
}

// (Blocks cut short: the reader's own tests cut every fixture at every length.)

TEST(BadVersionBlock, LengthsThatPointElsewhere) {
  using namespace std::string_literals;
  const std::string company = ProgramCompanyName() + '\0';
  const std::string translation = "\x09\x04\xE4\x04"s;
  // The text length, in 16-bit units, that fills the company name's node to its end.
  const auto block = ProgramBlock();
  const std::size_t companyNode = Find(block, u"CompanyName") - 6;
  const auto filling = static_cast<std::uint16_t>(
      ((block[companyNode] | (block[companyNode + 1] << 8)) - (6 + 2 * 12 + 2)) / 2);
  ASSERT_EQ(filling, company.size());

  struct Case {
    const char* what;
    std::u16string_view key;  // the node whose field is changed, found by its key
    std::size_t field;        // 0: the node's length, 2: its value's length
    std::uint16_t value;
    std::optional<std::string> translation;  // what "\VarFileInfo\Translation" answers
    std::optional<std::string> companyName;  // what the component's company query answers
  };
  const Case cases[] = {
      // A node that cannot be read hides the nodes after it: their place is unknown.
      {"string table of length zero", u"StringFileInfo", 0, 0, std::nullopt, std::nullopt},
      {"string table one byte short of a header", u"StringFileInfo", 0, 5, std::nullopt,
       std::nullopt},
      // Without a whole translation entry there is no string table to ask.
      {"translation node of length zero", u"Translation", 0, 0, std::nullopt, std::nullopt},
      {"translation node ending inside its key", u"Translation", 0, 12, std::nullopt, std::nullopt},
      {"translation value of zero bytes", u"Translation", 2, 0, ""s, std::nullopt},
      {"translation value of one byte", u"Translation", 2, 1, "\x09"s, std::nullopt},
      {"company text that fills its node", u"CompanyName", 2, filling, translation, company},
      {"company text one unit past its node", u"CompanyName", 2,
       static_cast<std::uint16_t>(filling + 1), translation, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto changed = ProgramBlock();
    PutWord(changed, Find(changed, c.key) - 6 + c.field, c.value);
    const auto answers = AskLikeTheComponent(changed);
    EXPECT_EQ(answers[0], c.translation);
    EXPECT_EQ(answers[1], c.companyName);
  }
}

}  // namespace
}  // namespace tavrel::test
