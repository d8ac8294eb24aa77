// Tests of the command line: which options are accepted and what they print.
#include "app/CommandLine.h"
#include "app/Commands.h"
#include "exeinfo/ExeInfo.h"
#include "fingerprint/Fingerprint.h"
#include "platform/os/System.h"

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

// The whole report, line by line; only line 3's wording differs between the two programs: the
// Windows one puts the maker's word before the system's name, the Linux one gives the
// os-release name as it is. (Seen failing with the two programs' line 3 swapped.)
TEST(CommandLine, ReportHasThePrintedLines) {
  const TExeInfo info(nullptr);
  const std::string report = CommandOutput(Command::Report);
  const std::string head =
      "Computer Name: " + info.ComputerName() + "\nCompany  Name: " + info.CompanyName() + "\n";
  const std::string tail = "\nFinger  Print: " + GetMachineFingerprint() + "\n";
  ASSERT_TRUE(report.starts_with(head)) << report;
  ASSERT_TRUE(report.ends_with(tail)) << report;
  ASSERT_GE(report.size(), head.size() + tail.size()) << report;
  const std::string line3 = report.substr(head.size(), report.size() - head.size() - tail.size());
  if (platform::RunningOsFamily() == platform::OsFamily::Windows) {
    EXPECT_EQ(line3, "OS       Name: Microsoft " + info.OSName());
  } else {
    EXPECT_EQ(line3, "OS       Name: " + info.OSName());
  }
}

// What --details is given: the volume as the backend describes it.
platform::VolumeDetails Volume(std::string volume, std::string fileSystem, std::uint32_t serial,
                               std::string method,
                               platform::FolderProblem problem = platform::FolderProblem::kNone,
                               std::string resolvedFolder = "") {
  platform::VolumeDetails details;
  details.volume = std::move(volume);
  details.fileSystem = std::move(fileSystem);
  details.serial = serial;
  details.method = std::move(method);
  details.problem = problem;
  details.resolvedFolder = std::move(resolvedFolder);
  return details;
}

TEST(CommandLine, DetailsExplainTheSource) {
  using platform::FolderProblem;
  const struct {
    platform::VolumeDetails volume;
    const char* windir;
    std::vector<std::string> expected;  // lines or parts of lines, in order
    std::vector<std::string> absent;
  } cases[] = {
      {Volume("C:\\", "NTFS", 0x1A2B3C4D, "GetVolumeInformationA"),
       "C:\\WINDOWS",
       {"Volume:       C:\\ (windir is C:\\WINDOWS)\n", "File system:  NTFS\n",
        "Serial:       1A2B-3C4D", "Read with:    GetVolumeInformationA", "Machine code: 1A2B4D"},
       {"Note:"}},
      {Volume("C:\\", "NTFS", 0x43000000, "GetVolumeInformationA"),
       "C:\\windows",
       {"Serial:       4300-0000", "Machine code: 430000",
        "Note: this is the serial Wine gives drive C:"},
       {}},
      {Volume("/", "overlay", 0, ""),
       "",
       {"Volume:       / (windir is not set)", "Read with:    nothing", "Machine code: 000000",
        "Note: no serial number could be read"},
       {}},
      // Why no serial could be read, on the one line, escaped as all outside text.
      {[] {
         auto volume = Volume("/mnt/remote", "fuse.sshfs", 0, "");
         volume.whyNot = "fuse.a\nb is a FUSE file system";
         return volume;
       }(),
       "/mnt/remote",
       {"Read with:    nothing: fuse.a\\nb is a FUSE file system\n", "Machine code: 000000"},
       {}},
      {Volume("/", "ext4", 0x12345678, "statfs"), "", {"Machine code: 123478"}, {"Note:"}},
      // A serial of 0 that was read is said to be read, not said to be unreadable.
      {Volume("/", "ext4", 0, "the file system ID statfs reports"),
       "",
       {"Read with:    the file system ID statfs reports\n", "Machine code: 000000",
        "Note: the serial number of this volume is 0"},
       {"could be read", "could not"}},
      // Why a folder led to no volume.
      {Volume("/no/such/WINDOWS", "", 0, "", FolderProblem::kMissing),
       "/no/such/WINDOWS",
       {"File system:  unknown (the folder does not exist)\n", "Read with:    nothing"},
       {}},
      {Volume("/root/WINDOWS", "", 0, "", FolderProblem::kDenied),
       "/root/WINDOWS",
       {"File system:  unknown (permission denied"},
       {}},
      // No mount entry holds the folder (a chroot): its file system is as statfs tells of it.
      {[] {
         auto volume = Volume("/", "ext4", 0x12345678, "the file system ID statfs reports");
         volume.withoutMountEntry = true;
         return volume;
       }(),
       "",
       {"Volume:       / (windir is not set)\n",
        "File system:  ext4 (as statfs tells of the folder: no mount entry holds it)\n",
        "Machine code: 123478"},
       {"no mounted volume"}},
      // A relative windir: the folder it names here, and a note that it depends on where.
      {Volume("/", "ext4", 0x12345678, "statfs", FolderProblem::kNone, "/home/user/WINDOWS"),
       "WINDOWS",
       {"Volume:       / (windir is WINDOWS, here /home/user/WINDOWS)\n",
        "Note: windir is a relative path, so the folder it names, and with it the volume, "
        "depends on the current folder."},
       {}},
      // Outside text is shown, never obeyed: each value stays on its line, escapes written out.
      {Volume("/mnt/a\nSerial:       DEAD-BEEF", "ext4\x1B[2J", 0x12345678,
              "read from the device /dev/\xC2\x9B"
              "31m"),
       "/tmp\n Serial: DEAD-BEEF\r\x07",
       {"Volume:       /mnt/a\\nSerial:       DEAD-BEEF (windir is /tmp\\n Serial: "
        "DEAD-BEEF\\r\\x07)\n",
        "File system:  ext4\\x1B[2J\n", "Read with:    read from the device /dev/\\u009B31m\n"},
       {"\x1B", "\r", "\x07", "\xC2\x9B"}},
  };
  for (const auto& c : cases) {
    const std::string text = DetailsText(c.windir, c.volume);
    std::size_t at = 0;
    for (const auto& part : c.expected) {
      const std::size_t found = text.find(part, at);
      ASSERT_NE(found, std::string::npos) << "'" << part << "' missing or out of order in\n"
                                          << text;
      at = found + part.size();
    }
    for (const auto& part : c.absent)
      EXPECT_EQ(text.find(part), std::string::npos) << "'" << part << "' in\n" << text;
    // One line per item: nothing from outside adds a line.
    std::size_t serialLines = 0;
    for (std::size_t p = text.find("Serial:"); p != std::string::npos;
         p = text.find("Serial:", p + 1))
      serialLines += p == 0 || text[p - 1] == '\n';
    EXPECT_EQ(serialLines, 1u) << text;
  }
}

TEST(CommandLine, UnknownOptionIsShownEscaped) {
  const auto parsed = ParseCommandLine({"--x\n\x1B[31mred\xC2\x9B"});
  EXPECT_EQ(parsed.command, Command::Invalid);
  EXPECT_EQ(parsed.error, "unknown option '--x\\n\\x1B[31mred\\u009B'");
}

}  // namespace
}  // namespace tavrel
