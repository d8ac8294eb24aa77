// Tests of the command line: which options are accepted and what they print.
#include "app/CommandLine.h"
#include "app/Commands.h"
#include "exeinfo/ExeInfo.h"
#include "fingerprint/Fingerprint.h"
#include "platform/System.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

// The match is exact and case-sensitive, and at most one argument is accepted. No argument at all
// opens the window, while a single empty argument is invalid, as are two options that are each
// valid alone.
TEST(CommandLine, Parses) {
  const struct {
    std::vector<std::string> arguments;
    Command command;
  } cases[] = {
      {{}, Command::Window},
      {{"--code"}, Command::Code},
      {{"--report"}, Command::Report},
      {{"--details"}, Command::Details},
      {{"--version"}, Command::Version},
      {{"--help"}, Command::Help},
      {{"-h"}, Command::Help},
      {{"--CODE"}, Command::Invalid},
      {{"code"}, Command::Invalid},
      {{""}, Command::Invalid},
      {{"--code", "--report"}, Command::Invalid},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseCommandLine(c.arguments);
    EXPECT_EQ(parsed.command, c.command) << testing::PrintToString(c.arguments);
    // An error text must come with an invalid command and with no other, so a missing message
    // fails here as well as a stray one.
    EXPECT_EQ(parsed.error.empty(), c.command != Command::Invalid);
  }
}

TEST(CommandLine, ReportHasThePrintedLines) {
  const std::string report = CommandOutput(Command::Report);
  const std::string code = GetMachineFingerprint();
  // Searching backwards from position 0 can match only at the very start, so this pins the first
  // line.
  EXPECT_EQ(report.rfind("Computer Name: ", 0), 0u) << report;
  EXPECT_NE(report.find("\nCompany  Name: "), std::string::npos) << report;
  // Only on Microsoft's systems does the maker's word come before the system's name.
  const std::string maker =
      platform::RunningOsFamily() == platform::OsFamily::Windows ? "Microsoft " : "";
  // The name is read from the running system, so the test holds on whichever one runs it. The line
  // breaks at both ends make the whole line match, not just its beginning.
  EXPECT_NE(report.find("\nOS       Name: " + maker + TExeInfo(nullptr).OSName() + "\n"),
            std::string::npos)
      << report;
  EXPECT_TRUE(report.ends_with("\nFinger  Print: " + code + "\n")) << report;
}

// The machine code is the serial's eight hex digits without the fifth and sixth: 1A2B3C4D gives
// 1A2B4D.
TEST(CommandLine, DetailsExplainTheSource) {
  const struct {
    platform::VolumeDetails volume;
    const char* windir;
    std::vector<std::string> expected;  // lines or parts of lines, in order
  } cases[] = {
      {{"C:\\", "NTFS", 0x1A2B3C4D, "GetVolumeInformationA"},
       "C:\\WINDOWS",
       {"Volume:       C:\\ (windir is C:\\WINDOWS)", "File system:  NTFS",
        "Serial:       1A2B-3C4D", "Read with:    GetVolumeInformationA", "Machine code: 1A2B4D"}},
      {{"C:\\", "NTFS", 0x43000000, "GetVolumeInformationA"},
       "C:\\windows",
       {"Serial:       4300-0000", "Machine code: 430000",
        "Note: this is the serial Wine gives drive C:"}},
      {{"/", "overlay", 0, ""},
       "",
       {"Volume:       / (windir is not set)", "Read with:    nothing", "Machine code: 000000",
        "Note: no serial number could be read"}},
  };
  for (const auto& c : cases) {
    const std::string text = DetailsText(c.windir, c.volume);
    std::size_t at = 0;
    for (const auto& part : c.expected) {
      const std::size_t found = text.find(part, at);
      ASSERT_NE(found, std::string::npos) << "'" << part << "' missing or out of order in\n"
                                          << text;
      // The next search starts after this match, which is what enforces the order. A miss has to
      // end the test before this, since adding to npos would wrap round to a small position.
      at = found + part.size();
    }
  }
  // A serial of no special kind carries no note.
  EXPECT_EQ(DetailsText("", {"/", "ext4", 0x12345678, "statfs"}).find("Note:"), std::string::npos);
}

}  // namespace
}  // namespace tavrel
