// Tests of the machine code made from a volume serial: the serial's text and the six characters.
#include "fingerprint/Fingerprint.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

struct SerialCase {
  std::uint32_t serial;
  const char* text;
  const char* code;
};

TEST(Fingerprint, FormatsSerial) {
  const SerialCase cases[] = {
      {0x1A2B3C4Du, "1A2B-3C4D", "1A2B4D"},  // worked example
      {0x0000ABCDu, "0000-ABCD", "0000CD"},  // leading zeros of the high half stay
      {0x12340056u, "1234-0056", "123456"},  // bits 15-8 take no part
      {0x1234FF56u, "1234-FF56", "123456"},
      {0xabcdef01u, "ABCD-EF01", "ABCD01"},  // letters are uppercase
      {0x00000000u, "0000-0000", "000000"},
      {0xFFFFFFFFu, "FFFF-FFFF", "FFFFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SerialText(c.serial), c.text);
    EXPECT_EQ(FingerprintFromSerial(c.serial), c.code);
  }
}

}  // namespace
}  // namespace tavrel
