// Tests of the printed report's lines: captions, positions and the system's name on line 3.
#include "ui/Report.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using platform::OsFamily;

// The system's family decides the maker's word, not its name: "Unknown" still gets "Microsoft "
// under Windows, and the Debian name stays bare.
TEST(Report, LinesAndTheMakersWord) {
  const struct {
    ReportValues values;
    const char* line3;
  } cases[] = {
      {{"PC", "Tavrel Books", "Windows XP", OsFamily::Windows, "0A1B2C"},
       "OS       Name: Microsoft Windows XP"},
      {{"PC", "Tavrel Books", "Unknown", OsFamily::Windows, "0A1B2C"},
       "OS       Name: Microsoft Unknown"},
      {{"PC", "Tavrel Books", "Debian GNU/Linux 12 (bookworm)", OsFamily::Linux, "0A1B2C"},
       "OS       Name: Debian GNU/Linux 12 (bookworm)"},
  };
  for (const auto& c : cases) {
    const Report report = BuildReport(c.values);
    EXPECT_EQ(report[0].text, "Computer Name: PC");
    EXPECT_EQ(report[1].text, "Company  Name: Tavrel Books");
    EXPECT_EQ(report[2].text, c.line3);
    EXPECT_EQ(report[3].text, "Finger  Print: 0A1B2C");
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(report[i].x, 200);
      // The lines share one left edge and go down in equal steps, at 200, 400, 600 and 800.
      EXPECT_EQ(report[i].y, 200 * (i + 1));
      // Each caption is padded to 14 characters with its colon, as "OS" with seven spaces and
      // "Name:" is, so index 14 holds the space before the value.
      EXPECT_EQ(report[i].text[14], ' ') << "the value starts in column 16: " << report[i].text;
    }
    EXPECT_EQ(ReportText(report), report[0].text + "\n" + report[1].text + "\n" + report[2].text +
                                      "\n" + report[3].text + "\n");
  }
  // Empty values print the captions alone.
  const Report empty = BuildReport({"", "", "", OsFamily::Linux, ""});
  // The space after the colon stays when the value is empty.
  EXPECT_EQ(empty[0].text, "Computer Name: ");
  EXPECT_EQ(empty[2].text, "OS       Name: ");
}

}  // namespace
}  // namespace tavrel
