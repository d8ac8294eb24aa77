// The printed report: four captioned lines at fixed device positions.
#include "ui/Report.h"

namespace tavrel {

Report BuildReport(const ReportValues& values) {
  const char* maker = values.osFamily == platform::OsFamily::Windows ? "Microsoft " : "";
  return {{
      {200, 200, "Computer Name: " + values.computerName},
      {200, 400, "Company  Name: " + values.companyName},
      {200, 600, "OS       Name: " + (maker + values.osName)},
      {200, 800, "Finger  Print: " + values.code},
  }};
}

std::string ReportText(const Report& report) {
  std::string text;
  for (const ReportLine& line : report) text += line.text + "\n";
  return text;
}

}  // namespace tavrel
