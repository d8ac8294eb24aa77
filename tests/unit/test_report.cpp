// Tests of the printed report's lines: captions, positions and the system's name on line 3.
#include "ui/Report.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tavrel {
namespace {

using platform::OsFamily;

// The report's text as the page shows it, literally: captions padded to one column, the maker's
// word before a Windows name alone, empty values as bare captions. (Seen failing with the Linux
// system given as a Windows one: its line gained the maker's word.)
TEST(Report, LinesAndTheMakersWord) {
  const struct {
    ReportValues values;
    const char* text;
  } cases[] = {
      {{"PC", "Tavrel Books", "Windows XP", OsFamily::Windows, "0A1B2C"},
       "Computer Name: PC\n"
       "Company  Name: Tavrel Books\n"
       "OS       Name: Microsoft Windows XP\n"
       "Finger  Print: 0A1B2C\n"},
      {{"PC", "Tavrel Books", "Unknown", OsFamily::Windows, "0A1B2C"},
       "Computer Name: PC\n"
       "Company  Name: Tavrel Books\n"
       "OS       Name: Microsoft Unknown\n"
       "Finger  Print: 0A1B2C\n"},
      {{"PC", "Tavrel Books", "Debian GNU/Linux 12 (bookworm)", OsFamily::Linux, "0A1B2C"},
       "Computer Name: PC\n"
       "Company  Name: Tavrel Books\n"
       "OS       Name: Debian GNU/Linux 12 (bookworm)\n"
       "Finger  Print: 0A1B2C\n"},
      {{"", "", "", OsFamily::Linux, ""},
       "Computer Name: \n"
       "Company  Name: \n"
       "OS       Name: \n"
       "Finger  Print: \n"},
  };
  // Where each line starts on the page, in the printer's units.
  const int positions[][2] = {{200, 200}, {200, 400}, {200, 600}, {200, 800}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Report report = BuildReport(c.values);
    EXPECT_EQ(ReportText(report), c.text);
    std::string_view rest = c.text;
    for (std::size_t i = 0; i < report.size(); ++i) {
      const std::size_t end = rest.find('\n');
      EXPECT_EQ(report[i].text, rest.substr(0, end)) << i;
      rest.remove_prefix(end + 1);
      EXPECT_EQ(report[i].x, positions[i][0]) << i;
      EXPECT_EQ(report[i].y, positions[i][1]) << i;
    }
  }
}

}  // namespace
}  // namespace tavrel
