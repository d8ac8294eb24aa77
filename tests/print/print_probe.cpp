// Test driver for the printer service: prints the report's four lines, as the "Print" button
// does, so the tests can measure the page the printer receives.
//
// Usage: print_probe [--jobs N] [--fail-after LINES] [--hold-before-end]
//   --jobs N            print N separate jobs (default 1)
//   --fail-after LINES  raise an error of our own after drawing LINES lines of the first job
//   --hold-before-end   after drawing a job's lines print "drawn", then wait for a line on
//                       standard input before ending the job
// Prints "printed N" and exits 0, or prints an exception's message and exits 1.
#include "platform/print/Printer.h"
#include "tests/support/ProbeApplication.h"
#include "ui/Report.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

// The report the program builds, of fixed values, in UTF-8 as all the program's text.
const tavrel::Report kReport =
    tavrel::BuildReport({"PROBE-PC", "Ca\u00F1on \u20AC Ltd", "Windows XP",
                         tavrel::platform::OsFamily::Windows, "0A1B2C"});

struct Options {
  int jobs = 1;
  int failAfter = -1;
  bool holdBeforeEnd = false;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--hold-before-end") {
      options.holdBeforeEnd = true;
      continue;
    }
    if (i + 1 >= argc) throw std::invalid_argument("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--jobs") {
      options.jobs = std::stoi(value);
    } else if (arg == "--fail-after") {
      options.failAfter = std::stoi(value);
    } else {
      throw std::invalid_argument("unknown option " + arg);
    }
  }
  return options;
}

void PrintJob(const Options& options, bool first) {
  tavrel::platform::Printer printer;
  tavrel::PrintReport(
      printer, [] { return kReport; },
      [&](std::size_t drawn) {
        if (drawn < kReport.size()) {
          if (first && static_cast<int>(drawn) == options.failAfter)
            throw std::runtime_error("probe failure after line " + std::to_string(drawn));
          return;
        }
        if (options.holdBeforeEnd) {
          std::printf("drawn\n");
          std::fflush(stdout);
          char line[16];
          if (!std::fgets(line, sizeof line, stdin))
            throw std::runtime_error("no go-ahead on input");
        }
      });
}

}  // namespace

int ProbeMain(int argc, char** argv) {
  try {
    const Options options = ParseOptions(argc, argv);
    for (int job = 0; job < options.jobs; ++job) PrintJob(options, job == 0);
    std::printf("printed %d\n", options.jobs);
    return EXIT_SUCCESS;
  } catch (const std::exception& error) {
    std::printf("%s\n", error.what());
    return EXIT_FAILURE;
  }
}
