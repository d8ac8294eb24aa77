// Tests of the machine code on Windows, run under Wine: GetMachineFingerprint against what the
// `vol` command prints for the same drive. The drives and their serials are those that
// tests/support/wine-volumes.sh gives the test prefix (each drive root's .windows-serial).
#include "fingerprint/Fingerprint.h"
#include "platform/os/System.h"
#include "platform/os/Volume.h"
#include "tests/support/ScopedEnvironment.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {
namespace {

struct PipeCloser {
  void operator()(FILE* pipe) const { _pclose(pipe); }
};

// Everything a command run through the command interpreter prints.
std::string CommandOutput(const std::string& command) {
  const std::unique_ptr<FILE, PipeCloser> pipe(_popen(command.c_str(), "r"));
  if (!pipe) return {};
  std::string output;
  char buffer[256];
  while (const std::size_t count = std::fread(buffer, 1, sizeof(buffer), pipe.get()))
    output.append(buffer, count);
  return output;
}

// The "XXXX-XXXX" serial in what `vol D:` prints, in upper case; "" when there is none.
// Found by its shape, so the words around it (which differ between languages) do not matter.
std::string SerialTextFromVol(char drive) {
  const std::string output = CommandOutput(std::string("vol ") + drive + ":");
  for (std::size_t i = 0; i + 9 <= output.size(); ++i) {
    std::string text = output.substr(i, 9);
    bool shaped = text[4] == '-';
    for (std::size_t j = 0; shaped && j < text.size(); ++j)
      shaped = j == 4 || std::isxdigit(static_cast<unsigned char>(text[j]));
    const bool alone =
        (i == 0 || std::isspace(static_cast<unsigned char>(output[i - 1]))) &&
        (i + 9 == output.size() || !std::isalnum(static_cast<unsigned char>(output[i + 9])));
    if (!shaped || !alone) continue;
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }
  return {};
}

// The serial the test prefix gave the drive: the hex text in its root's .windows-serial.
std::optional<std::uint32_t> SerialFileOf(char drive) {
  std::ifstream file(std::string(1, drive) + ":\\.windows-serial");
  std::string text;
  if (!(file >> text)) return std::nullopt;
  return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

struct DriveCase {
  const char* what;
  char drive;
  const char* windir;
};

TEST(WineVolume, CodeIsTheSerialThatVolShows) {
  const DriveCase cases[] = {
      {"system drive", 'C', "C:\\windows"},
      {"another drive, as on an old Windows NT", 'D', "D:\\WINNT"},
      {"high half all zeros", 'E', "E:\\WINDOWS"},
      {"letters, and bits 15-8 that take no part", 'F', "F:\\WINDOWS"},
      {"the root itself, with nothing after it", 'D', "D:\\"},
      {"only the first three characters count", 'E', "E:\\WINDOWS\\system32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": windir=" + c.windir);
    const auto serial = SerialFileOf(c.drive);
    ASSERT_TRUE(serial.has_value()) << "the test prefix gave drive " << c.drive << ": no serial";
    const std::string volText = SerialTextFromVol(c.drive);
    ASSERT_EQ(volText, SerialText(*serial)) << "Wine's vol disagrees with the serial file";

    const test::ScopedEnvironment windir("windir", c.windir);
    EXPECT_EQ(GetMachineFingerprint(), FingerprintFromSerialText(volText));
    EXPECT_EQ(GetMachineFingerprint(), FingerprintFromSerial(*serial));
  }
}

TEST(WineVolume, DriveWithoutSerialFileGetsWinesDefault) {
  // Wine's own serial for a drive it has none for: the letter's code in the top byte. A fresh
  // prefix's C: therefore shows 4300-0000, the code 430000.
  ASSERT_FALSE(SerialFileOf('G').has_value());
  EXPECT_EQ(SerialTextFromVol('G'), "4700-0000");
  const test::ScopedEnvironment windir("windir", "G:\\WINDOWS");
  EXPECT_EQ(GetMachineFingerprint(), "470000");
}

TEST(WineVolume, NoVolumeGivesZeros) {
  const char* const values[] = {
      nullptr,        // unset
      "",             // set but empty
      "Q:\\WINDOWS",  // a drive that is not there
      "\\WINDOWS",    // "\WI" is no volume root
      "windows",      // a relative path
  };
  for (const char* value : values) {
    SCOPED_TRACE(value ? value : "(unset)");
    const test::ScopedEnvironment windir("windir", value);
    EXPECT_EQ(platform::EnvironmentVariable("windir"), value ? value : "");
    EXPECT_EQ(GetMachineFingerprint(), "000000");
  }
}

}  // namespace
}  // namespace tavrel
