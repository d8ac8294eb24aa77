// Tests of the os-release reader and the Linux system's name made from it, on fixture files.
#include "exeinfo/ExeInfo.h"
#include "exeinfo/OsName.h"
#include "platform/formats/OsRelease.h"
#include "platform/os/System.h"
#include "platform/os/linux/TextFile.h"
#include "tests/support/linux/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tavrel {
namespace {

const std::string kData = TAVREL_TEST_DATA "/os-release/";

std::string Fixture(const std::string& name) {
  return platform::ReadTextFile((kData + name).c_str(), platform::kOsReleaseLimit).value_or("");
}

TEST(OsRelease, NameOfEachFixture) {
  const struct {
    const char* file;
    std::string name;
  } cases[] = {
      {"debian-12", "Debian GNU/Linux 12 (bookworm)"},
      {"quoting", "Plain Name One Two"},
      {"comments", "Indented Linux 7"},  // an empty PRETTY_NAME counts as none
      {"crlf", "Windows Written 2"},
      {"not-assignments", "Sound Linux"},
      {"last-wins", "Second"},
      {"name-only", "Minimal"},
      {"empty", "Linux 6.1.0-test"},
      {"binary", "Linux 6.1.0-test"},
      // UTF-8 kept as it is; a byte that is no UTF-8 stands as U+FFFD.
      {"utf8", "Caf\xC3\xA9 \xCE\xA9 Linux \xEF\xBF\xBD end"},
      // A C1 control (NEL, CSI) makes a value as unusable as a C0 one.
      {"c1-controls", "Controlled Linux"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LinuxOsName(ParseOsRelease(Fixture(c.file)), "6.1.0-test"), c.name) << c.file;
}

TEST(OsRelease, QuotingAndEscapes) {
  const auto fields = ParseOsRelease(Fixture("quoting"));
  const std::map<std::string, std::string> expected = {
      {"NAME", "Say \"hi\" to $HOME, \\ and `x` \\n"},
      {"ID", "it\\s $literal"},
      {"VERSION_ID", "1.2.3 beta"},
      {"PRETTY_NAME", "Plain Name One Two"},
  };
  EXPECT_EQ(fields, expected);
}

// The shell expands an unquoted "~" at the value's start and after an unquoted ":": such a line
// is not a plain assignment and is skipped; a "~" anywhere else, quoted or escaped, is itself.
// Each row's value is checked against what sh makes of the same line.
TEST(OsRelease, TildeOnlyWhereTheShellExpandsIt) {
  const struct {
    const char* value;  // after NAME=
    std::optional<std::string> read;
  } cases[] = {
      {"~root", std::nullopt},
      {"~", std::nullopt},
      {"~/x", std::nullopt},
      {"a:~", std::nullopt},
      {"a:b:~root", std::nullopt},
      {"\"a\":~", std::nullopt},  // the ':' is unquoted
      {"a~b", "a~b"},
      {"a~:b", "a~:b"},
      {"'~root'", "~root"},
      {"\"~root\"", "~root"},
      {"\\~root", "~root"},
      {"\"\"~", "~"},    // the word does not start with the "~"
      {"a\\:~", "a:~"},  // the ':' is quoted
      {"'a:'~", "a:~"},  // so is this one
      {"\"a:~\"", "a:~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto fields = ParseOsRelease(std::string("NAME=") + c.value + "\n");
    const auto found = fields.find("NAME");
    EXPECT_EQ(found == fields.end() ? std::nullopt : std::optional(found->second), c.read);
    if (!c.read) continue;
    // The kept ones read as the shell reads them (HOME set, so a "~" it expanded would show).
    std::string file = ::testing::TempDir() + "tavrel-os-release-XXXXXX";
    const int fd = ::mkstemp(file.data());
    ASSERT_GE(fd, 0);
    const std::string line = std::string("NAME=") + c.value + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    ::close(fd);
    std::string shell;
    if (written) {
      const std::string command =
          "HOME=/tavrel-home sh -c '. \"$0\" && printf %s \"$NAME\"' '" + file + "'";
      const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
      char chunk[256];
      while (const std::size_t got = pipe ? std::fread(chunk, 1, sizeof chunk, pipe.get()) : 0)
        shell.append(chunk, got);
    }
    ::unlink(file.c_str());
    ASSERT_TRUE(written);
    EXPECT_EQ(shell, *c.read);
  }
}

TEST(OsRelease, FallsBackStepByStep) {
  using Fields = std::map<std::string, std::string>;
  const struct {
    Fields fields;
    const char* kernel;
    const char* name;
  } cases[] = {
      {{{"PRETTY_NAME", "P"}, {"NAME", "N"}, {"VERSION_ID", "1"}}, "k", "P"},
      {{{"NAME", "N"}, {"VERSION_ID", "1"}}, "k", "N 1"},
      {{{"VERSION_ID", "1"}}, "6.1.0-18-amd64", "Linux 6.1.0-18-amd64"},
      {{}, "", "Linux"},
  };
  for (const auto& c : cases) EXPECT_EQ(LinuxOsName(c.fields, c.kernel), c.name) << c.name;
}

// The file is read from outside the program: only small regular text files are taken.
TEST(OsRelease, ReaderRefusesWhatIsNotASmallTextFile) {
  const TempDir folder("tavrel-os-release");
  ASSERT_FALSE(folder.path().empty());
  const std::string dir = folder.path() + "/";
  const auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir + name, std::ios::binary) << bytes;
    return dir + name;
  };
  const std::string line = "PRETTY_NAME=\"Big\"\n";
  std::string atLimit;
  while (atLimit.size() + line.size() <= platform::kOsReleaseLimit) atLimit += line;
  atLimit.resize(platform::kOsReleaseLimit, '#');
  const struct {
    std::string path;
    bool read;
  } cases[] = {
      {write("at-limit", atLimit), true},
      {write("over-limit", atLimit + "\n"), false},
      {write("binary", std::string("NAME=x\n\0\n", 9)), false},
      {dir, false},
      {dir + "missing", false},
      {"/dev/zero", false},
  };
  ASSERT_EQ(::mkfifo((dir + "fifo").c_str(), 0600), 0);
  for (const auto& c : cases)
    EXPECT_EQ(platform::ReadTextFile(c.path.c_str(), platform::kOsReleaseLimit).has_value(), c.read)
        << c.path;
  // A FIFO is refused at once, not waited on for a writer.
  EXPECT_FALSE(platform::ReadTextFile((dir + "fifo").c_str(), platform::kOsReleaseLimit));
}

// The running system's name is the one its own shell reads from the file.
TEST(OsRelease, LiveNameIsTheSystemsOwn) {
  const char* command =
      "sh -c 'if [ -r /etc/os-release ]; then . /etc/os-release; else . /usr/lib/os-release; fi; "
      "printf %s \"$PRETTY_NAME\"'";
  std::string shell;
  {
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command, "r"), ::pclose);
    ASSERT_TRUE(pipe);
    char chunk[256];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe.get()))
      shell.append(chunk, got);
  }
  if (shell.empty()) GTEST_SKIP() << "this system's os-release has no PRETTY_NAME";
  const TExeInfo info(nullptr);
  EXPECT_EQ(info.OSName(), shell);
  EXPECT_EQ(info.OSName().find("Microsoft"), std::string::npos);
}

}  // namespace
}  // namespace tavrel
