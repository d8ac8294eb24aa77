// The printed report: four captioned lines at fixed device positions.
#pragma once

#include "platform/os/System.h"

namespace tavrel::platform {
class Printer;
}

#include <array>
#include <cstddef>
#include <functional>
#include <string>

namespace tavrel {

struct ReportLine {
  int x;  // device pixels from the left of the printable area
  int y;  // device pixels from its top
  std::string text;
};

using Report = std::array<ReportLine, 4>;

// What the report says, as read at the moment it is made.
struct ReportValues {
  std::string computerName;
  std::string companyName;
  std::string osName;
  platform::OsFamily osFamily = platform::OsFamily::Windows;
  std::string code;  // the edit box's text, or the machine code when there is no window
};

// Top to bottom: computer name, publisher, system, machine code. Every caption is 15
// characters, so in a fixed-pitch face the values line up. Only Microsoft's systems have the
// maker's word before their name ("Microsoft Windows XP"); a Linux system's name is its own.
Report BuildReport(const ReportValues& values);

// The report's lines as text, each ending in a newline, as --report prints them.
std::string ReportText(const Report& report);

// The face the report is printed in: fixed-pitch, so the values line up.
inline constexpr const char* kReportFace = "Courier New";

// Prints the report as one job on `printer`, which must not be printing: starts the job, sets
// the face, then makes the report with `makeReport` (so its values are read once the job has
// begun) and draws it. Raises the printer's Error; the job is aborted then. `beforeStep`, when
// given, is called with the number of lines drawn so far before each line and before the job
// ends (the test driver holds or fails there).
void PrintReport(platform::Printer& printer, const std::function<Report()>& makeReport,
                 const std::function<void(std::size_t linesDrawn)>& beforeStep = {});

}  // namespace tavrel
