// Tests of the text conversions every layer uses: code page 1252, UTF-16, and outside bytes
// shown safely.
#include "platform/base/Text.h"

#include <gtest/gtest.h>

namespace tavrel::platform {
namespace {

TEST(Text, TextConversions) {
  EXPECT_EQ(AnsiToUtf8("C\xF3"
                       "digo \x80"),
            "C\xC3\xB3"
            "digo \xE2\x82\xAC");
  EXPECT_EQ(Utf8ToAnsi("C\xC3\xB3"
                       "digo \xE2\x82\xAC"),
            "C\xF3"
            "digo \x80");
  EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD"), std::nullopt);  // a character code page 1252 lacks
  EXPECT_EQ(Utf8ToAnsi("\xC3"), std::nullopt);          // truncated sequence
  EXPECT_EQ(Utf8ToAnsi("\xFF"), std::nullopt);          // not UTF-8
}

// The program's UTF-8 text and the UTF-16 of Windows' Unicode calls and of version blocks, in
// every language. (Checked against a Utf8ToUtf16 that cut characters past U+FFFF to one unit and
// a Utf16ToUtf8 that passed a lone surrogate through: the emoji and surrogate rows fail.)
TEST(Text, Utf16Conversions) {
  const struct {
    const char* utf8;
    std::u16string utf16;
  } both[] = {
      {"Generador de C\u00F3digos", u"Generador de C\u00F3digos"},
      {"\u0413\u0435\u043D\u0435\u0440\u0430\u0442\u043E\u0440",
       u"\u0413\u0435\u043D\u0435\u0440\u0430\u0442\u043E\u0440"},
      {"\u0393\u03B5\u03BD\u03BD\u03AE\u03C4\u03C1\u03B9\u03B1",
       u"\u0393\u03B5\u03BD\u03BD\u03AE\u03C4\u03C1\u03B9\u03B1"},
      {"\u540D\u524D \u20AC", u"\u540D\u524D \u20AC"},
      {"\U0001F600!", u"\xD83D\xDE00!"},  // past U+FFFF: a surrogate pair
      {"", u""},
  };
  for (const auto& c : both) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    EXPECT_EQ(Utf16Length(c.utf8), c.utf16.size()) << c.utf8;
  }
  // What is not text becomes U+FFFD, one for each byte or unit.
  EXPECT_EQ(Utf8ToUtf16("C\xF3"
                        "digo"),
            u"C\uFFFDdigo");
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t{0xD800}, u'b'}), "a\uFFFDb");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t{0xDE00}, char16_t{0xD83D}}), "\uFFFD\uFFFD");
}

// Outside bytes are shown as valid UTF-8 and with every control character escaped, so a value
// can neither forge a line nor reach the terminal as a command. (Checked against a ValidUtf8 that
// passed bytes through, and an EscapeControls that let C1 through: both rows fail.)
// X11's STRING target: ISO 8859-1, one "?" for each character it lacks. (Checked against a
// conversion that gave a surrogate pair two marks and one that passed U+0100 on as a byte.)
TEST(Text, Latin1ForX11Strings) {
  const struct {
    const char* utf8;
    const char* latin1;
  } cases[] = {
      {"A\u00F1o \u00FF", "A\xF1o \xFF"},  // the whole of Latin-1 kept
      {"\u20AC 5 \u0100", "? 5 ?"},        // past U+00FF: "?"
      {"\U0001F600!", "?!"},               // past U+FFFF: one "?", not two
      {"\xC3 \xFF", "? ?"},                // bytes that are no UTF-8
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToLatin1(c.utf8), c.latin1) << c.utf8;
}

TEST(Text, OutsideTextShownSafely) {
  struct Case {
    const char* in;
    const char* valid;
    const char* escaped;
  };
  const Case cases[] = {
      {"se\xC3\xB1or-pc", "se\xC3\xB1or-pc", "se\xC3\xB1or-pc"},             // UTF-8 kept as it is
      {"Disco A\xF1o", "Disco A\xEF\xBF\xBDo", "Disco A\xEF\xBF\xBDo"},      // Latin-1 byte
      {"\xC3", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},                              // cut sequence
      {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                      // a surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // beyond U+FFFF
      {"/tmp\n Serial: DEAD-BEEF", "/tmp\n Serial: DEAD-BEEF", "/tmp\\n Serial: DEAD-BEEF"},
      {"a\tb\rc", "a\tb\rc", "a\\tb\\rc"},
      {"\x1B]0;x\x07", "\x1B]0;x\x07", "\\x1B]0;x\\x07"},  // C0: ESC, BEL
      {"del\x7F", "del\x7F", "del\\x7F"},
      {"osc\xC2\x9D", "osc\xC2\x9D", "osc\\u009D"},      // C1 as UTF-8
      {"nbsp\xC2\xA0", "nbsp\xC2\xA0", "nbsp\xC2\xA0"},  // the first printable after C1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValidUtf8(c.in), c.valid) << c.in;
    EXPECT_EQ(EscapeControls(c.in), c.escaped) << c.in;
  }
}

}  // namespace
}  // namespace tavrel::platform
