// Tests of the pure rules over system answers: Windows version names, directory text and
// computer names.
#include "exeinfo/OsName.h"
#include "platform/os/System.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrel {
namespace {

TEST(OsName, Table) {
  struct Case {
    std::uint32_t platformId, major, minor;
    const char* csdVersion;
    const char* name;
  };
  const Case cases[] = {
      {1, 4, 0, "", "Windows 95"},
      {1, 4, 0, " A ", "Windows 95"},
      {1, 4, 10, " A ", "Windows 98 SE"},  // as Second Edition reports itself
      {1, 4, 10, "xA", "Windows 98 SE"},
      {1, 4, 10, "", "Windows 98"},
      {1, 4, 10, " a ", "Windows 98"},  // the comparison is exact
      {1, 4, 10, "A", "Windows 98"},    // an "A" at index 0 is not the second character
      {1, 4, 10, " B ", "Windows 98"},
      {1, 4, 90, "", "Windows ME"},
      {1, 4, 3, "", "Unknown"},
      {1, 5, 0, "", "Unknown"},
      {1, 3, 10, "", "Unknown"},
      {2, 3, 51, "", "Windows NT"},
      {2, 4, 0, "Service Pack 6", "Windows NT"},
      {2, 4, 90, "", "Windows NT"},
      {2, 0, 0, "", "Windows NT"},
      {2, 5, 0, "", "Windows 2000"},
      {2, 5, 1, "Service Pack 3", "Windows XP"},
      {2, 5, 2, "", "Unknown"},
      {2, 6, 0, "", "Unknown"},
      {2, 6, 1, "Service Pack 1", "Unknown"},
      {2, 10, 0, "", "Unknown"},
      {0, 4, 0, "", "Unknown"},  // Win32s
      {3, 4, 0, "", "Unknown"},  // Windows CE
      {3, 5, 1, "", "Unknown"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OsNameFor(c.platformId, c.major, c.minor, c.csdVersion), c.name)
        << c.platformId << " " << c.major << "." << c.minor << " '" << c.csdVersion << "'";
  }
}

TEST(OsName, DirectoryWithSeparator) {
  const std::string longPath = "C:\\" + std::string(300, 'd');
  std::string accents;
  for (int i = 0; i < 300; ++i) accents += "\u00E9";
  struct Case {
    std::optional<std::string> directory;
    std::string text;
  };
  const Case cases[] = {
      {std::nullopt, ""},
      {"C:\\WINDOWS", "C:\\WINDOWS\\"},
      {"C:\\", "C:\\\\"},  // always appended
      {"", "\\"},
      {longPath.substr(0, 255), longPath.substr(0, 255) + "\\"},
      {longPath.substr(0, 256), longPath.substr(0, 255) + "\\"},
      {longPath, longPath.substr(0, 255) + "\\"},
      // Characters, not bytes: 255 of them in 256 bytes are kept whole, and a cut falls between
      // two characters, never inside one.
      {std::string(254, 'd') + "\u00E9", std::string(254, 'd') + "\u00E9\\"},
      {accents, accents.substr(0, 2 * 255) + "\\"},
      {std::string(254, 'd') + "\U0001F600x", std::string(254, 'd') + "\U0001F600\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(DirectoryWithSeparator(c.directory), c.text);
}

TEST(ComputerNames, NetBiosNameOfHostName) {
  struct Case {
    std::string host;
    std::string name;
  };
  const auto enyes = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "\xC3\xB1";
    return text;
  };
  const Case cases[] = {
      {"host.example.org", "host"},
      {"vm", "vm"},
      {"averyveryverylonghostname", "averyveryverylo"},
      {"fifteen-chars-x", "fifteen-chars-x"},
      {"sixteen-chars-xy.example", "sixteen-chars-x"},
      {".example", ""},
      {"", ""},
      // UTF-8: at most 15 bytes, cut between characters, never inside one.
      {"se\xC3\xB1or-pc.example", "se\xC3\xB1or-pc"},
      {"abcdefghijklm\xC3\xB1x", "abcdefghijklm\xC3\xB1"},  // the 2-byte character ends at 15
      {"abcdefghijklmn\xC3\xB1", "abcdefghijklmn"},         // it would end at 16
      {"abcdefghijklm\xE2\x82\xAC", "abcdefghijklm"},       // a 3-byte one, from byte 14
      {"\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1",
       "\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1"},
      {"abcdefghijkl\xF0\x9F\x98\x80xyz", "abcdefghijkl"},  // a 4-byte one across the cut
      // From 1 byte to 64, the longest host name Linux allows.
      {"h", "h"},
      {std::string(63, 'x'), std::string(15, 'x')},
      {std::string(64, 'y'), std::string(15, 'y')},
      {"host-name." + std::string(54, 'd'), "host-name"},
      {std::string(62, 'z') + ".z", std::string(15, 'z')},
      {enyes(32), enyes(7)},
      {enyes(31) + "-x", enyes(7)},
      {"abcdefghijklm\xE2\x82\xAC" + std::string(48, 'q'), "abcdefghijklm"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::NetBiosName(c.host), c.name) << c.host;
}

// The Linux rename's buffer holds 15 bytes of the name (bytes, not characters: the host name is
// bytes) and zeros after them, so it always ends in its terminating zero.
// The Windows rename takes 15 UTF-16 units: characters, not bytes, and never half of one. (Seen
// failing against a cut at 15 bytes of the UTF-8, and against one that split a pair.)
TEST(ComputerNames, RenameTakesFifteenUtf16Units) {
  struct Case {
    std::string name;
    std::u16string units;
  };
  const std::string a13(13, 'a');
  const std::u16string u13(13, u'a');
  const Case cases[] = {
      {"NEWNAME", u"NEWNAME"},
      {"", u""},
      {"SIXTEENCHARSXYZW", u"SIXTEENCHARSXYZ"},
      {"\xC3\x91"
       "AND\xC3\x9A-C\xC3\x93"
       "DIGO-LARGO",
       u"\u00D1AND\u00DA-C\u00D3DIGO-LA"},
      {a13 + "\xF0\x9F\x98\x80", u13 + u"\U0001F600"},  // the pair makes 15 units
      {a13 + "b\xF0\x9F\x98\x80", u13 + u"b"},          // the pair would make 16
      {"\xD1"
       "AND",
       u"\uFFFD"
       "AND"},  // not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(platform::ComputerNameUnits(c.name) == c.units);
  }
}

TEST(ComputerNames, RenameBufferHoldsFifteenBytes) {
  using namespace std::string_literals;
  struct Case {
    std::string name;
    std::string text;  // what the buffer holds before its first zero
  };
  const Case cases[] = {
      {"NEWNAME", "NEWNAME"},
      {"", ""},
      {"FIFTEENCHARSXYZ", "FIFTEENCHARSXYZ"},
      {"SIXTEENCHARSXYZW", "SIXTEENCHARSXYZ"},
      {std::string(1000, 'N'), std::string(15, 'N')},
      {std::string(300, '\xE9'), std::string(15, '\xE9')},
      {"\xD1"
       "and\xFA-\xC7\xF3"
       "digo-\x80\xFF\xE9\xE9\xE9",
       "\xD1"
       "and\xFA-\xC7\xF3"
       "digo-\x80\xFF"},
      {"AB\0CD"s, "AB"},  // the name ends at its first zero, as the rename reads it
      {"\0"s, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto buffer = platform::ComputerNameBuffer(c.name);
    EXPECT_EQ(std::string(buffer.data()), c.text);
    for (std::size_t i = std::min<std::size_t>(c.name.size(), 15); i < buffer.size(); ++i)
      EXPECT_EQ(buffer[i], '\0') << i;
  }
}

}  // namespace
}  // namespace tavrel
