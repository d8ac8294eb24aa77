// What the command-line options print.
#include "app/Commands.h"

#include "exeinfo/ExeInfo.h"
#include "fingerprint/Fingerprint.h"
#include "platform/Volume.h"
#include "platform/VersionBlock.h"
#include "platform/VersionInfo.h"
#include "platform/Application.h"
#include "platform/System.h"
#include "ui/Report.h"

#include <cstring>

namespace tavrel {
namespace {

std::string ReportOutput() {
  const TExeInfo info(nullptr);
  return ReportText(BuildReport({info.ComputerName(), info.CompanyName(), info.OSName(),
                                 platform::RunningOsFamily(), GetMachineFingerprint()}));
}

// The file version of the fixed part of the program's version resource, "1.0.0.12".
std::string FileVersion() {
  const std::string path = platform::Application().ExeName();
  const std::uint32_t size = platform::FileVersionInfoSize(path);
  if (size == 0) return "(no version information)";
  auto block = platform::FileVersionInfo(path, size);
  const auto fixed = platform::QueryVersionValue(block, "\\");
  // The fixed part: signature, structure version, then the file version's high and low words.
  if (!fixed || fixed->size() < 16) return "(no version information)";
  std::uint32_t high = 0, low = 0;
  std::memcpy(&high, fixed->data() + 8, 4);
  std::memcpy(&low, fixed->data() + 12, 4);
  return std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." +
         std::to_string(low >> 16) + "." + std::to_string(low & 0xFFFF);
}

}  // namespace

std::string DetailsText(const std::string& windir, const platform::VolumeDetails& volume) {
  std::string text;
  text += "Volume:       " + volume.volume;
  text += windir.empty() ? " (windir is not set)\n" : " (windir is " + windir + ")\n";
  text += "File system:  " + (volume.fileSystem.empty() ? "unknown" : volume.fileSystem) + "\n";
  text += "Serial:       " + SerialText(volume.serial) + "\n";
  text += "Read with:    " +
          (volume.method.empty() ? "nothing: no serial could be read" : volume.method) + "\n";
  text += "Machine code: " + FingerprintFromSerial(volume.serial) +
          " (the first four and the last two hex digits of the serial)\n";
  // Wine gives each drive without a serial of its own the drive letter's code in the top byte
  // and zeros below: 4300-0000 for C:, the same in every new prefix.
  const std::uint32_t top = volume.serial >> 24;
  if (volume.serial == 0) {
    text +=
        "Note: no serial number could be read for this volume, so the code is 000000, the "
        "same as on every other computer where that happens.\n";
  } else if ((volume.serial & 0x00FFFFFF) == 0 && top >= 'A' && top <= 'Z') {
    text += "Note: this is the serial Wine gives drive " + std::string(1, static_cast<char>(top)) +
            ": in every new Wine prefix, so other computers running the program under Wine "
            "may show the same code.\n";
  }
  return text;
}

std::string CommandOutput(Command command) {
  switch (command) {
    case Command::Code:
      return GetMachineFingerprint() + "\n";
    case Command::Report:
      return ReportOutput();
    case Command::Details: {
      const std::string windir = platform::EnvironmentVariable("windir");
      return DetailsText(windir, platform::DescribeVolume(platform::SystemVolumeRoot(windir)));
    }
    case Command::Version:
      return "Tavrel " + FileVersion() + "\n";
    case Command::Help:
      return UsageText();
    case Command::Window:
    case Command::Invalid:
      break;
  }
  return {};
}

}  // namespace tavrel
