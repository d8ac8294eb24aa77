// What the command-line options print.
#include "app/Commands.h"

#include "exeinfo/ExeInfo.h"
#include "fingerprint/Fingerprint.h"
#include "platform/base/Text.h"
#include "platform/formats/VersionBlock.h"
#include "platform/os/System.h"
#include "platform/os/VersionInfo.h"
#include "platform/os/Volume.h"
#include "ui/Report.h"

#include <cstring>

namespace tavrel {
namespace {

using platform::EscapeControls;

std::string ReportOutput() {
  const TExeInfo info(nullptr);
  // Each value is one line on the console, whatever the host name or os-release holds.
  return ReportText(BuildReport({EscapeControls(info.ComputerName()),
                                 EscapeControls(info.CompanyName()), EscapeControls(info.OSName()),
                                 platform::RunningOsFamily(), GetMachineFingerprint()}));
}

// Why no file system could be named, or "" when nothing went wrong on the way to the folder.
std::string FolderProblemText(const platform::VolumeDetails& volume) {
  using platform::FolderProblem;
  switch (volume.problem) {
    case FolderProblem::kNone:
      return {};
    case FolderProblem::kMissing:
      return "the folder does not exist";
    case FolderProblem::kDenied:
      return "permission denied: the folder cannot be reached";
    case FolderProblem::kNoMount:
      return "no mounted volume holds the folder";
    case FolderProblem::kOther:
      return "the folder cannot be reached: " + EscapeControls(volume.problemText);
  }
  return {};
}

// The file version of the fixed part of the program's version resource, "1.0.0.12".
std::string FileVersion() {
  const std::string path = platform::ExecutablePath();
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
  text += "Volume:       " + EscapeControls(volume.volume);
  if (windir.empty())
    text += " (windir is not set)\n";
  else if (volume.resolvedFolder.empty())
    text += " (windir is " + EscapeControls(windir) + ")\n";
  else
    text += " (windir is " + EscapeControls(windir) + ", here " +
            EscapeControls(volume.resolvedFolder) + ")\n";
  const std::string problem = volume.withoutMountEntry
                                  ? "as statfs tells of the folder: no mount entry holds it"
                                  : FolderProblemText(volume);
  text += "File system:  " +
          (volume.fileSystem.empty() ? "unknown" : EscapeControls(volume.fileSystem)) +
          (problem.empty() ? "" : " (" + problem + ")") + "\n";
  text += "Serial:       " + SerialText(volume.serial) + "\n";
  const std::string whyNot =
      volume.whyNot.empty() ? "no serial could be read" : EscapeControls(volume.whyNot);
  text += "Read with:    " +
          (volume.method.empty() ? "nothing: " + whyNot : EscapeControls(volume.method)) + "\n";
  text += "Machine code: " + FingerprintFromSerial(volume.serial) +
          " (the first four and the last two hex digits of the serial)\n";
  if (!volume.resolvedFolder.empty())
    text +=
        "Note: windir is a relative path, so the folder it names, and with it the volume, depends "
        "on the current folder.\n";
  // Wine gives each drive without a serial of its own the drive letter's code in the top byte
  // and zeros below: 4300-0000 for C:, the same in every new prefix.
  const std::uint32_t top = volume.serial >> 24;
  if (volume.serial == 0 && volume.method.empty()) {
    text +=
        "Note: no serial number could be read for this volume, so the code is 000000, the "
        "same as on every other computer where that happens.\n";
  } else if (volume.serial == 0) {
    text +=
        "Note: the serial number of this volume is 0, so the code is 000000, the same as on "
        "every computer where no serial number can be read.\n";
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
      // The raw value is what the system is asked about; its text is what is shown.
      const std::string windir = platform::EnvironmentVariable("windir");
      return DetailsText(platform::TextFromSystem(windir),
                         platform::DescribeVolume(platform::SystemVolumeRoot(windir)));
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
