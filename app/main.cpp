// The program's entry: the command-line options, or start-up, the main window and its loop.
#include "app/CommandLine.h"
#include "app/Commands.h"
#include "fingerprint/Fingerprint.h"
#include "platform/base/Text.h"
#include "platform/forms/Application.h"
#include "platform/os/Console.h"
#include "platform/os/System.h"
#include "ui/Form1.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tavrel;

constexpr char kTitle[] = "Tavrel";

// Writes `text` whole to `stream`; false, with errno saying why, when it did not all get there
// (a full disk, a closed output).
bool WriteAll(std::FILE* stream, const std::string& text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  const int writeError = errno;
  if (std::fflush(stream) != 0 || std::ferror(stream)) return false;
  if (!written) errno = writeError;
  return written;
}

// Says on standard error that standard output failed, and gives the status for it.
int OutputFailed(int error) {
  const std::string reason = platform::EscapeControls(
      platform::TextFromSystem(error ? std::strerror(error) : "the output was not all written"));
  std::fputs(
      platform::ConsoleText("tavrel: cannot write to standard output: " + reason + "\n").c_str(),
      stderr);
  return 1;
}

// Runs an option; nothing when the window is to open instead.
std::optional<int> RunOption(const ParsedCommandLine& parsed) {
  if (!platform::AttachOutput()) {
    // Windows, started from Explorer (a file dropped on the program) or from a shortcut with an
    // argument: there is no console to say anything on. An argument the program does not know
    // is then no reason to refuse the window; a known option shows its text in a box.
    if (parsed.command == Command::Invalid) return std::nullopt;
    platform::ShowConsoleFallback(kTitle, CommandOutput(parsed.command));
    return 0;
  }
  if (parsed.command == Command::Invalid) {
    std::fputs(platform::ConsoleText("tavrel: " + parsed.error + " (try --help)\n").c_str(),
               stderr);
    return 2;
  }
  if (!WriteAll(stdout, platform::ConsoleText(CommandOutput(parsed.command))))
    return OutputFailed(errno);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using tavrel::platform::Application;
  platform::GuardStandardStreams();
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(platform::TextFromSystem(argv[i]));
  if (arguments.size() == 1 && arguments.front() == kKeepClipboardOption) {
    if (const auto status = Application().ServeClipboard()) return *status;
  }
  const auto parsed = ParseCommandLine(arguments);
  if (parsed.command != Command::Window) {
    if (const auto status = RunOption(parsed)) return *status;
  }

  bool canShow = false;
  try {
    canShow = Application().Initialize();
  } catch (const std::exception& error) {
    // Linux: the window module is missing, damaged or from another build.
    std::fputs(
        platform::ConsoleText("tavrel: " + platform::EscapeControls(error.what()) + "\n").c_str(),
        stderr);
    return 1;
  }
  if (!canShow) {
    // Without a display the program still does its main job. Standard output carries the code
    // alone, so that `code=$(tavrel)` gets just that; the note goes with the messages.
    if (!WriteAll(stdout, GetMachineFingerprint() + "\n")) return OutputFailed(errno);
    std::fputs("(no display: the window cannot be shown, so the machine code is printed)\n",
               stderr);
    return 0;
  }
  Application().SetTitle(kTitle);
  Application().KeepClipboardOnExit(kKeepClipboardOption);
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
