// Tests of the Windows system and version services under Wine: live answers, the Windows
// versions Wine can pretend to be, and version.dll against our own version-block reader.
#include "data/VersionFixtures.h"
#include "exeinfo/OsName.h"
#include "platform/formats/VersionBlock.h"
#include "platform/os/System.h"
#include "platform/os/VersionInfo.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <windows.h>

#include <memory>
#include <sstream>

namespace tavrel::test {
namespace {

std::string Directory(const std::string& path) {
  return path.substr(0, path.find_last_of("/\\") + 1);
}

struct HandleCloser {
  void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct KeyCloser {
  void operator()(HKEY key) const { ::RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// Runs a program of this folder with `arguments` and returns what it wrote to its output.
std::string RunHere(const std::string& program, const std::string& arguments) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return "<no pipe>";
  const Handle reader(readEnd);
  Handle writer(writeEnd);
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  std::string commandLine =
      "\"" + Directory(platform::ExecutablePath()) + program + "\" " + arguments;
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process))
    return "<not started>";
  const Handle processHandle(process.hProcess);
  const Handle threadHandle(process.hThread);
  writer.reset();  // the pipe ends when the child's copy closes

  std::string output;
  const auto drain = [&] {
    DWORD available = 0;
    char chunk[256];
    DWORD got = 0;
    while (::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
           ::ReadFile(readEnd, chunk, std::min<DWORD>(available, sizeof chunk), &got, nullptr) &&
           got > 0)
      output.append(chunk, got);
  };
  // Read until the program ends rather than to the pipe's end: a process Wine starts for it (its
  // console host) can hold the pipe open after the program has gone. A program that never ends
  // fails the test with what it wrote, instead of holding it until the time-out.
  for (int waited = 0; ::WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT; waited += 50) {
    drain();
    if (waited >= 60000) {
      ::TerminateProcess(process.hProcess, 1);
      return output + "<still running after 60 s>";
    }
  }
  drain();
  return output;
}

// Makes Wine report `version` to processes of `program` (its per-program setting), and takes the
// setting away afterwards. Wine reads it when a process starts.
class WineVersionOf {
 public:
  WineVersionOf(const std::string& program, const std::string& version)
      : path_("Software\\Wine\\AppDefaults\\" + program) {
    HKEY created = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          &created, nullptr) != ERROR_SUCCESS) {
      ADD_FAILURE() << "cannot create " << path_;
      return;
    }
    const Key key(created);
    ::RegSetValueExA(key.get(), "Version", 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(version.c_str()),
                     static_cast<DWORD>(version.size() + 1));
  }
  ~WineVersionOf() { ::RegDeleteKeyA(HKEY_CURRENT_USER, path_.c_str()); }
  WineVersionOf(const WineVersionOf&) = delete;
  WineVersionOf& operator=(const WineVersionOf&) = delete;

 private:
  std::string path_;
};

TEST(WineSystem, EveryWindowsVersionWineReportsHasItsName) {
  struct Case {
    const char* setting;
    const char* version;  // platform, major, minor; nullptr where Wine's answer may move on
    const char* name;
  };
  const Case cases[] = {
      {"win95", "1 4 0", "Windows 95"},
      {"win98", "1 4 10", "Windows 98 SE"},  // Wine's 98 is Second Edition: " A "
      {"winme", "1 4 90", "Windows ME"},
      {"nt40", "2 4 0", "Windows NT"},
      {"win2k", "2 5 0", "Windows 2000"},
      {"winxp", "2 5 1", "Windows XP"},
      {"vista", "2 6 0", "Unknown"},
      {"win7", "2 6 1", "Unknown"},
      {"win10", nullptr, "Unknown"},
  };
  for (const auto& c : cases) {
    const WineVersionOf version("tavrel_system_probe.exe", c.setting);
    const std::string output = RunHere("tavrel_system_probe.exe", "os");
    SCOPED_TRACE(std::string(c.setting) + " reported:\n" + output);
    std::istringstream lines(output);
    std::string numbers, servicePack, name;
    for (std::string* line : {&numbers, &servicePack, &name}) {
      std::getline(lines, *line);
      if (!line->empty() && line->back() == '\r') line->pop_back();
    }
    if (c.version) {
      EXPECT_EQ(numbers, c.version);
    }
    EXPECT_EQ(name, c.name);
  }
}

TEST(WineSystem, ThisProcessHasAVersion) {
  const auto version = platform::OsVersion();
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->platformId, 2u);  // Wine's prefixes are NT
}

TEST(WineSystem, Directories) {
  EXPECT_EQ(platform::WindowsDirectory(), "C:\\windows");
  EXPECT_EQ(platform::SystemDirectory(), "C:\\windows\\system32");
  EXPECT_EQ(DirectoryWithSeparator(platform::WindowsDirectory()), "C:\\windows\\");
  EXPECT_EQ(DirectoryWithSeparator(platform::SystemDirectory()), "C:\\windows\\system32\\");
}

TEST(WineSystem, TempPathAsTheSystemGivesIt) {
  const auto path = platform::TempPath();
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->back(), '\\');
  struct Case {
    const char* tmp;
    const char* path;
  };
  const Case cases[] = {
      {"C:\\windows\\temp", "C:\\windows\\temp\\"},
      {"C:\\windows\\temp\\", "C:\\windows\\temp\\"},
      {"C:\\users", "C:\\users\\"},
  };
  for (const auto& c : cases) {
    const ScopedEnvironment tmp("TMP", c.tmp);
    EXPECT_EQ(platform::TempPath(), c.path);
  }
}

TEST(WineSystem, ComputerName) {
  const std::string name = platform::ComputerName();
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), 15u);
  char variable[64] = {};
  ::GetEnvironmentVariableA("COMPUTERNAME", variable, sizeof variable);
  EXPECT_EQ(name, variable);
}

// version.dll reads each fixture from a resource-only DLL; our reader reads the block extracted
// from the same compiled script. Both must give the same bytes for every query.
TEST(VersionServices, AnswerAsOurReader) {
  const std::string folder = Directory(platform::ExecutablePath());
  for (const auto& fixture : kVersionFixtures) {
    const std::string path = folder + "fixture_" + fixture.name + ".dll";
    SCOPED_TRACE(path);
    const std::uint32_t size = platform::FileVersionInfoSize(path);
    ASSERT_GE(size, fixture.block.size());
    auto block = platform::FileVersionInfo(path, size);
    EXPECT_TRUE(std::equal(fixture.block.begin(), fixture.block.end(), block.begin()))
        << "the extracted block is not the one the DLL carries";
    for (const auto& query : VersionQueries()) {
      if (std::string_view(query.fixture) != fixture.name) continue;
      EXPECT_EQ(platform::QueryVersionValue(block, query.subBlock),
                platform::ReadVersionValue(fixture.block, query.subBlock))
          << query.subBlock;
    }
  }
}

}  // namespace
}  // namespace tavrel::test
