// Tests of the rules that turn a volume identifier, or a file system's UUID answer, into the
// 32-bit serial.
#include "platform/formats/VolumeId.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>

namespace tavrel::platform {
namespace {

// Two tables of inputs and expected serials drive two conversions, one from identifier text and
// one from a length with 16 raw bytes. For text that fits no accepted form the expected serial is
// plain 0, while the raw form answers an optional, so a computed 0 stays apart from no answer. A
// last check feeds one UUID through both and expects the same number.
struct IdCase {
  const char* what;
  const char* id;
  std::uint32_t serial;
};

TEST(VolumeId, SerialFromIdentifierText) {
  // Hyphens do not count as digits: 8 hex digits are the serial itself, 16 give their low half,
  // and 32 are folded as four words. Other lengths, such as 9 or 20 digits, give 0.
  const IdCase cases[] = {
      {"FAT serial", "ABCD-1234", 0xABCD1234u},
      {"exFAT serial, lower case", "0012-ab34", 0x0012AB34u},
      {"FAT serial without hyphen", "0A1B2C3D", 0x0A1B2C3Du},
      {"NTFS serial: low 32 bits", "11DC135D544394EB", 0x544394EBu},
      {"NTFS serial with zero high half", "00000000DEADBEEF", 0xDEADBEEFu},
      {"UUID: little-endian words", "12345678-0000-0000-0000-000000000000", 0x78563412u},
      {"UUID: all four words", "0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3", 0x0A0A0808u},
      {"UUID: words cancelling", "00000000-1111-2222-3333-444455556666", 0x00007777u},
      {"UUID, upper case", "F00DFEED-0000-1111-0000-000000C0FFEE", 0x1210CDF0u},
      {"ISO 9660 date stamp (16 digits)", "2023-05-01-10-20-30-00", 0x10203000u},
      {"empty", "", 0},
      {"too short", "ABCD", 0},
      {"nine digits", "ABCD-12345", 0},
      {"not hex", "ABCD-123G", 0},
      {"braces", "{ABCD-1234}", 0},
      {"LVM member", "x3cR1k-Jk2P-lqWq-1cH0-7KmT-9sRg-abCDef", 0},
      {"ZFS pool guid (decimal)", "12345678901234567890", 0},
      {"33 digits", "0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f34", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SerialFromVolumeId(c.id), c.serial) << c.id;
  }
}

TEST(VolumeId, SerialFromFileSystemUuidAnswer) {
  using Bytes = std::array<std::uint8_t, 16>;
  // The four words start with 0a, 4e, 8c and c0, whose XOR is 08, the lowest byte of the expected
  // 0x0A0A0808.
  const Bytes uuid = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x6a, 0x7b,
                      0x8c, 0x9d, 0xae, 0xbf, 0xc0, 0xd1, 0xe2, 0xf3};
  const struct {
    const char* what;
    // Of the lengths tried, 16 alone gives an answer; 17 would reach past the array.
    std::uint8_t length;
    Bytes bytes;
    std::optional<std::uint32_t> serial;
  } cases[] = {
      // The same number as the identifier text gives: 0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3.
      {"a UUID", 16, uuid, 0x0A0A0808u},
      {"words that cancel out still answer", 16, {1, 0, 0, 0, 1}, 0u},
      {"the nil UUID names nothing", 16, {}, std::nullopt},
      {"shorter identities are not UUIDs", 8, uuid, std::nullopt},
      {"no identity", 0, uuid, std::nullopt},
      {"a length past the buffer", 17, uuid, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SerialFromFileSystemUuid(c.length, c.bytes), c.serial);
  }
  EXPECT_EQ(SerialFromFileSystemUuid(16, uuid),
            SerialFromVolumeId("0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"));
}

}  // namespace
}  // namespace tavrel::platform
