// Tests of the stored form description reader: every kind of value, and faults named by line.
#include "platform/formats/Description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel::platform {
namespace {

TEST(Description, ParsesValuesOfEveryKind) {
  const auto objects = ParseDescription(
      "# a comment\n"
      "object Form9: TForm9\n"
      "  Caption = \"Say \\\"C\xC3\xB3"
      "digo\\\" \\\\ done \xE4\xB8\xAD\"\n"
      "\n"
      "  Left = -12\n"
      "object Label1: TLabel\n"
      "  Font.Style = [fsBold, fsUnderline]\n"
      "  Font.Style = []\n"
      "  OnClick = Label1Click\n",
      "test");
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0].name, "Form9");
  EXPECT_EQ(objects[0].className, "TForm9");
  // Strings stay UTF-8, any character included.
  EXPECT_EQ(objects[0].properties[0].value.text, "Say \"C\u00F3digo\" \\ done \u4E2D");
  EXPECT_EQ(objects[0].properties[1].value.integer, -12);
  EXPECT_EQ(objects[0].properties[1].line, 5);
  EXPECT_EQ(objects[1].properties[0].value.names,
            (std::vector<std::string>{"fsBold", "fsUnderline"}));
  // Font.Style stands twice in Label1 and both entries are kept, in order, at positions 0 and 1.
  // The empty set is a value with no names, not a fault.
  EXPECT_TRUE(objects[1].properties[1].value.names.empty());
  // A bare word stays an identifier here. The reader does not check that Label1Click exists; the
  // form loader does that.
  EXPECT_EQ(objects[1].properties[2].value.kind, DescriptionValue::Kind::Identifier);
}

TEST(Description, MalformedDescriptionsNameTheLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "test:0: the description is empty"},
      {"  Left = 1\n", "test:1: property outside an object"},
      {"object Form1 TForm1\n", "test:1: expected 'object Name: Class'"},
      {"object Form1: TForm1\n  Left 1\n", "test:2: expected 'Property = value'"},
      {"object Form1: TForm1\n  Left = 1x\n", "test:2: malformed number '1x'"},
      {"object Form1: TForm1\n  Left = 99999999999999999999\n", "test:2: malformed number"},
      {"object Form1: TForm1\n  Caption = \"open\n", "test:2: unterminated string"},
      {"object Form1: TForm1\n  Caption = \"a\\n\"\n", "test:2: unknown escape in string"},
      {"object Form1: TForm1\n  Caption = \"C\xF3"
       "digo\"\n",
       "test:2: string is not UTF-8 text"},
      {"object Form1: TForm1\n  Caption = \"\xE4\xB8\"\n", "test:2: string is not UTF-8 text"},
      // Overlong forms (found by fuzzing): a zero, "A" and "/" spelt with more bytes than needed.
      {"object Form1: TForm1\n  Caption = \"\xC0\x80\"\n", "test:2: string is not UTF-8"},
      {"object Form1: TForm1\n  Caption = \"\xC1\x81\"\n", "test:2: string is not UTF-8"},
      {"object Form1: TForm1\n  Caption = \"\xE0\x80\xAF\"\n", "test:2: string is not UTF-8"},
      {"object Form1: TForm1\n  Caption = \"\xF0\x80\x81\x81\"\n", "test:2: string is not UTF-8"},
      {"object Form1: TForm1\n  Font.Style = [fsBold,]\n", "test:2: a set must not end"},
      {"object Form1: TForm1\n  Font.Style = [fsBold\n", "test:2: a set must end with ']'"},
      {"object Form1: TForm1\n  Font..Name = \"x\"\n", "test:2: malformed property name"},
      {"object Form1: TForm1\n  Left = @\n", "test:2: malformed value '@'"},
  };
  for (const auto& c : cases) {
    try {
      ParseDescription(c.text, "test");
      // Not fatal, so the remaining rows still run after one text is wrongly accepted.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const DescriptionError& error) {
      // Searching backwards from position 0 can match at the very start or nowhere, which makes
      // this a prefix test. Rows may therefore leave off the end of a long message.
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
          << error.what() << " for " << c.text;
    }
  }
}

}  // namespace
}  // namespace tavrel::platform
