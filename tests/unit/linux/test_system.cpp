// Tests of the Linux system services against the running system.
#include "exeinfo/OsName.h"
#include "platform/os/System.h"
#include "platform/os/VersionInfo.h"
#include "platform/os/linux/BoundedRead.h"
#include "platform/os/linux/Charset.h"
#include "platform/os/linux/UniqueFd.h"
#include "tests/support/ScopedEnvironment.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace tavrel {
namespace {

TEST(LinuxSystem, NoWindowsVersionOrDirectories) {
  EXPECT_FALSE(platform::OsVersion().has_value());
  EXPECT_EQ(DirectoryWithSeparator(platform::WindowsDirectory()), "");
  EXPECT_EQ(DirectoryWithSeparator(platform::SystemDirectory()), "");
}

TEST(LinuxSystem, TempPathFollowsTmpdir) {
  struct Case {
    const char* tmpdir;
    const char* path;
  };
  const Case cases[] = {
      {nullptr, "/tmp/"},
      {"/var/tmp", "/var/tmp/"},
      {"/var/tmp/", "/var/tmp/"},
      {"relative/dir", "/tmp/"},
      {"", "/tmp/"},
      {"/", "/"},
      {"/with space", "/with space/"},
  };
  for (const auto& c : cases) {
    const test::ScopedEnvironment tmpdir("TMPDIR", c.tmpdir);
    EXPECT_EQ(platform::TempPath(), c.path) << (c.tmpdir ? c.tmpdir : "(unset)");
  }
}

TEST(LinuxSystem, FilesWithoutVersionBlock) {
  for (const char* path :
       {"/bin/true", "/nonexistent/tavrel", "/", "/dev/null", "/proc/self/status"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(platform::FileVersionInfoSize(path), 0u);
    EXPECT_EQ(platform::FileVersionInfo(path, 16), std::vector<std::uint8_t>(16, 0));
  }
}

// Names and arguments in the locale's character set become the program's UTF-8; what does not
// convert becomes U+FFFD, one for each byte, and the rest is still read. UTF-8 and ASCII locales
// keep UTF-8 as it is; other sets are read as themselves even where their bytes also happen to
// be valid UTF-8. Text that converted goes back to the same bytes for the console. (Seen
// failing against the reading as UTF-8 that came before: U+FFFD for the EUC-JP bytes.)
TEST(LinuxCharset, TextFromTheLocalesCharacterSet) {
  const std::string nihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語
  const std::string replacement = "\xEF\xBF\xBD";
  const struct {
    const char* charset;
    std::string text;
    std::string utf8;
    bool roundTrip;
  } cases[] = {
      {"EUC-JP", "\xC6\xFC\xCB\xDC\xB8\xEC", nihongo, true},
      {"EUC-JP", "/mnt/\xC6\xFC\xCB\xDC\xB8\xEC/Windows", "/mnt/" + nihongo + "/Windows", true},
      {"EUC-JP", "a\xFF\xC6\xFC", "a" + replacement + "\xE6\x97\xA5", false},
      {"EUC-JP", "\xC6\xFC\xC6", "\xE6\x97\xA5" + replacement, false},  // cut at the end
      {"EUC-JP", "x\x1B[2J", "x\x1B[2J", true},  // controls pass, to be escaped where shown
      {"EUC-JP", "/mnt/\xC3\xB1", "/mnt/\xE5\x8D\x98", true},  // also UTF-8's bytes, still EUC-JP
      {"GB18030", "\xD6\xD0\xCE\xC4\xA2\xE3", "\xE4\xB8\xAD\xE6\x96\x87\xE2\x82\xAC", true},
      {"GB18030", "\x94\x39\xFC\x36", "\xF0\x9F\x98\x80", true},  // four bytes, past U+FFFF
      {"ISO-8859-1", "A\xF1o", "A\xC3\xB1o", true},
      {"ISO-8859-1", "A\xC3\xB1o", "A\xC3\x83\xC2\xB1o", true},  // also UTF-8's bytes, still 8-bit
      {"UTF-8", "Disco A\xC3\xB1o", "Disco A\xC3\xB1o", true},
      {"UTF-8", "bad \xFF", "bad " + replacement, false},
      {"ANSI_X3.4-1968", "se\xC3\xB1or", "se\xC3\xB1or", false},
      {"NO-SUCH-CHARSET", "se\xC3\xB1or \xFF", "se\xC3\xB1or " + replacement, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + ": " + c.text);
    EXPECT_EQ(platform::Utf8FromCharset(c.text, c.charset), c.utf8);
    if (c.roundTrip) {
      EXPECT_EQ(platform::CharsetFromUtf8(c.utf8, c.charset), c.text);
    }
  }
}

// The one bounded read: through a pipe, whose reads come back short whenever the writer is
// behind, up to the end or the limit. (Seen failing with the limit's byte counted as past it.)
TEST(LinuxFiles, ReadAllStopsAtTheEndOrTheLimit) {
  struct Case {
    std::size_t written;
    std::size_t limit;
    std::size_t read;
    bool whole;
  };
  const Case cases[] = {
      {0, 10, 0, true},
      {10, 10, 10, true},
      {11, 10, 10, false},
      {200000, 200000, 200000, true},  // many reads, most of them short
      {200000, 70000, 70000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.written) + " bytes, limit " + std::to_string(c.limit));
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const platform::UniqueFd reader(ends[0]);
    std::string sent(c.written, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + i / 251);
    // The writer stops early, as the pipe breaks, when the reader has had its limit.
    std::thread writer([&, fd = platform::UniqueFd(ends[1])] {
      for (std::size_t at = 0; at < sent.size();) {
        const ssize_t put =
            ::write(fd.get(), sent.data() + at, std::min<std::size_t>(3000, sent.size() - at));
        if (put <= 0) break;
        at += static_cast<std::size_t>(put);
      }
    });
    const platform::ReadResult result = platform::ReadAll(reader, c.limit);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(result.whole, c.whole);
    EXPECT_TRUE(result.bytes == sent.substr(0, c.read)) << result.bytes.size();
    // Let a writer blocked on a full pipe go.
    const platform::UniqueFd drain(::dup(reader.get()));
    static_cast<void>(platform::ReadAll(drain, std::string::npos));
    writer.join();
  }
  // An endless file gives its limit; a failed read gives its errno.
  const platform::UniqueFd zero(::open("/dev/zero", O_RDONLY | O_CLOEXEC));
  const platform::ReadResult endless = platform::ReadAll(zero, 1 << 20);
  EXPECT_EQ(endless.bytes, std::string(1 << 20, '\0'));
  EXPECT_FALSE(endless.whole);
  const platform::UniqueFd folder(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const platform::ReadResult failed = platform::ReadAll(folder, 100);
  EXPECT_EQ(failed.error, EISDIR);
  EXPECT_FALSE(failed.whole);
}

struct CommandResult {
  int status = -1;
  std::string output;
};

CommandResult RunCommand(const std::string& command) {
  struct Closer {
    int* status;
    void operator()(FILE* pipe) const { *status = ::pclose(pipe); }
  };
  CommandResult result;
  {
    const std::unique_ptr<FILE, Closer> pipe(::popen(command.c_str(), "r"), Closer{&result.status});
    if (!pipe) return result;
    char chunk[256];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe.get()))
      result.output.append(chunk, got);
  }
  return result;
}

// The command prefix that runs a command in a UTS namespace of its own, where a change of host
// name is seen by nothing outside it; empty where this system gives none. Root may have one
// alone; a user has one inside a user namespace of its own, where it is root, which the kernel
// refuses to a process in a chroot, and some systems to every user.
std::string PrivateUtsPrefix() {
  const std::string unshare =
      ::geteuid() == 0 ? "unshare --uts " : "unshare --uts --map-root-user ";
  return RunCommand(unshare + "true 2>/dev/null").status == 0 ? unshare : "";
}

// Why a test that changes the host name does not run here.
constexpr const char* kNoPrivateUts =
    "no UTS namespace of the test's own to change the host name in: a user has none in a chroot, "
    "nor where the system keeps user namespaces from users";

// The probe built beside this test, which prints what the system layer answers.
std::string SystemProbe() {
  const std::string path = platform::ExecutablePath();
  return path.substr(0, path.rfind('/') + 1) + "tavrel_system_probe";
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

// The host name as the system has it, set in a private UTS namespace (where it changes nothing
// outside the probe): the computer name is its part up to the first dot, at most 15 bytes, cut
// between UTF-8 characters, whatever the name's length up to the 64 bytes Linux allows. (Seen
// failing against a probe that printed the host name whole, and against one that read it with
// gethostname into a 64-byte buffer: the 64-byte names gave "".)
TEST(LinuxSystem, ComputerNameIsTheHostNameUpToItsFirstDot) {
  const std::string unshare = PrivateUtsPrefix();
  if (unshare.empty()) GTEST_SKIP() << kNoPrivateUts;
  const std::string probe = SystemProbe();
  struct Case {
    std::string host;
    std::string name;
  };
  const Case cases[] = {
      {"host.example.org", "host"},
      {"vm", "vm"},
      {"averyveryverylonghostname", "averyveryverylo"},
      {"se\xC3\xB1or-pc.example", "se\xC3\xB1or-pc"},
      {"abcdefghijklmn\xC3\xB1", "abcdefghijklmn"},
      {std::string(63, 'x'), std::string(15, 'x')},
      {std::string(64, 'y'), std::string(15, 'y')},
      {"host-name." + std::string(54, 'd'), "host-name"},
      {"abcdefghijklm\xE2\x82\xAC" + std::string(48, 'q'), "abcdefghijklm"},
  };
  for (const auto& c : cases) {
    const auto result = RunCommand(
        unshare + "sh -c 'printf %s \"$1\" >/proc/sys/kernel/hostname && exec \"$2\" name' sh " +
        Quoted(c.host) + " " + Quoted(probe));
    EXPECT_EQ(result.status, 0) << c.host;
    EXPECT_EQ(result.output, c.name + "\n") << c.host;
  }
}

// The rename runs in a private UTS namespace, where it changes nothing outside the probe.
TEST(LinuxSystem, RenameInPrivateNamespace) {
  const std::string unshare = PrivateUtsPrefix();
  if (unshare.empty()) GTEST_SKIP() << kNoPrivateUts;
  const std::string probe = SystemProbe();
  const std::string before = platform::ComputerName();
  struct Case {
    std::string name;
    std::string reads;
  };
  const Case cases[] = {
      {"tavrel-renamed", "tavrel-renamed"},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmno"},
      {"with.dot.name", "with"},
      // Host names are UTF-8 on Linux, kept as they are; at most 15 bytes, cut between
      // characters both when renaming and when reading.
      {"se\xC3\xB1or-pc", "se\xC3\xB1or-pc"},
      {"abcdefghijklmn\xC3\xB1", "abcdefghijklmn"},
  };
  for (const auto& c : cases) {
    const auto result = RunCommand(unshare + Quoted(probe) + " rename " + Quoted(c.name));
    EXPECT_EQ(result.status, 0) << c.name;
    EXPECT_EQ(result.output, c.reads + "\n") << c.name;
  }
  EXPECT_EQ(platform::ComputerName(), before);
}

}  // namespace
}  // namespace tavrel
