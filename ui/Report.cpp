// The printed report: four captioned lines at fixed device positions.
#include "ui/Report.h"

#include "platform/print/Printer.h"

namespace tavrel {

// Builds the report's lines, joins them as plain text or draws them as a print job, in array order
// both times. Lines start at y = 200 and step down by 200. For the Windows family, osName "Windows
// XP" becomes "Microsoft Windows XP"; other families add nothing.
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

void PrintReport(platform::Printer& printer, const std::function<Report()>& makeReport,
                 const std::function<void(std::size_t linesDrawn)>& beforeStep) {
  printer.BeginDoc();
  printer.SetFontName(kReportFace);
  const Report report = makeReport();
  std::size_t drawn = 0;
  for (const ReportLine& line : report) {
    if (beforeStep) beforeStep(drawn);
    printer.PrintText(line.x, line.y, line.text);
    ++drawn;
  }
  // With four lines the hook has received 0, 1, 2 and 3, and now gets 4; if it throws, EndDoc is
  // not reached.
  if (beforeStep) beforeStep(drawn);
  printer.EndDoc();
}

}  // namespace tavrel
