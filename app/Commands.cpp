// What the command-line options print.
#include "app/Commands.h"

#include "exeinfo/ExeInfo.h"
#include "fingerprint/Fingerprint.h"
#include "platform/VersionBlock.h"
#include "platform/VersionInfo.h"
#include "platform/Application.h"
#include "ui/Report.h"

#include <cstring>

namespace tavrel {
namespace {

std::string Report() {
  const TExeInfo info(nullptr);
  const std::string values[] = {info.ComputerName(), info.CompanyName(), info.OSName(),
                                GetMachineFingerprint()};
  std::string text;
  for (std::size_t i = 0; i < kReportLines.size(); ++i)
    text += kReportLines[i].caption + values[i] + "\n";
  return text;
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

std::string CommandOutput(Command command) {
  switch (command) {
    case Command::Code:
      return GetMachineFingerprint() + "\n";
    case Command::Report:
      return Report();
    case Command::Details:
      return "";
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
