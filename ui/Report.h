// The printed report: four captioned lines at fixed device positions.
#pragma once

#include <array>

namespace tavrel {

struct ReportLine {
  int x;  // device pixels from the left of the printable area
  int y;  // device pixels from its top
  const char* caption;
};

// Top to bottom: computer name, publisher, system, machine code. Every caption is 15
// characters, so in a fixed-pitch face the values line up; the third names the maker before
// the system's name.
inline constexpr std::array<ReportLine, 4> kReportLines = {{
    {200, 200, "Computer Name: "},
    {200, 400, "Company  Name: "},
    {200, 600, "OS       Name: Microsoft "},
    {200, 800, "Finger  Print: "},
}};

}  // namespace tavrel
