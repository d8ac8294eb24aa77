// The program's entry: the command-line options, or start-up, the main window and its loop.
#include "app/CommandLine.h"
#include "app/Commands.h"
#include "fingerprint/Fingerprint.h"
#include "platform/Application.h"
#include "platform/Console.h"
#include "ui/Form1.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

int RunOption(const tavrel::ParsedCommandLine& parsed) {
  using namespace tavrel;
  const bool canPrint = platform::AttachOutput();
  if (parsed.command == Command::Invalid) {
    if (canPrint)
      std::fputs(("tavrel: " + platform::ConsoleText(parsed.error) + " (try --help)\n").c_str(),
                 stderr);
    return 2;
  }
  const std::string text = platform::ConsoleText(CommandOutput(parsed.command));
  if (canPrint) std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  using tavrel::platform::Application;
  const auto parsed = tavrel::ParseCommandLine({argv + 1, argv + argc});
  if (parsed.command != tavrel::Command::Window) return RunOption(parsed);

  bool canShow = false;
  try {
    canShow = Application().Initialize();
  } catch (const std::exception& error) {
    // Linux: the window module is missing, damaged or from another build.
    std::fputs(("tavrel: " + tavrel::platform::ConsoleText(error.what()) + "\n").c_str(), stderr);
    return 1;
  }
  if (!canShow) {
    // Without a display the program still does its main job.
    std::puts(tavrel::GetMachineFingerprint().c_str());
    std::puts("(no display: the window cannot be shown, so the machine code is printed)");
    return 0;
  }
  Application().SetTitle("Tavrel");
  try {
    Application().CreateForm(tavrel::Form1);
  } catch (const std::exception& error) {
    Application().ShowErrorMessage(error.what());
    Application().Finish();
    return 1;
  }
  Application().Run();
  Application().Finish();
  return 0;
}
