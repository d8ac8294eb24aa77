// Tests of the command line: which options are accepted and what they print.
#include "app/CommandLine.h"
#include "app/Commands.h"
#include "fingerprint/Fingerprint.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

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
    EXPECT_EQ(parsed.error.empty(), c.command != Command::Invalid);
  }
}

TEST(CommandLine, ReportHasThePrintedLines) {
  const std::string report = CommandOutput(Command::Report);
  const std::string code = GetMachineFingerprint();
  EXPECT_EQ(report.rfind("Computer Name: ", 0), 0u) << report;
  EXPECT_NE(report.find("\nCompany  Name: "), std::string::npos) << report;
  EXPECT_NE(report.find("\nOS       Name: Microsoft "), std::string::npos) << report;
  EXPECT_TRUE(report.ends_with("\nFinger  Print: " + code + "\n")) << report;
}

}  // namespace
}  // namespace tavrel
