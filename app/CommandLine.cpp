// The program's command line.
#include "app/CommandLine.h"

#include "platform/base/Text.h"

namespace tavrel {

// Only an empty list yields Window, through the defaults of ParsedCommandLine; bad input comes
// back as Invalid with its error text.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {};
  if (arguments.size() > 1)
    return {Command::Invalid,
            "expected at most one option, got " + std::to_string(arguments.size()) + " arguments"};
  const std::string& option = arguments.front();
  // A new option needs a row here, a case in CommandOutput and a line in UsageText, which is
  // written by hand.
  const struct {
    const char* name;
    Command command;
  } options[] = {{"--code", Command::Code},       {"--report", Command::Report},
                 {"--details", Command::Details}, {"--version", Command::Version},
                 {"--help", Command::Help},       {"-h", Command::Help}};
  // The whole argument must match, case included: "--Code" or "--code=1" ends as Invalid.
  for (const auto& o : options)
    if (option == o.name) return {o.command, {}};
  // The argument is shown as data: a control character in it cannot start a line of its own.
  return {Command::Invalid, "unknown option '" + platform::EscapeControls(option) + "'"};
}

// The text ends with its own newline because CommandOutput returns it unchanged and WriteAll adds
// none.
std::string UsageText() {
  return "Usage: tavrel [--code | --report | --details | --version | --help]\n"
         "Shows this computer's machine code in a window; with an option, prints instead:\n"
         "  --code      the machine code\n"
         "  --report    the four lines of the printed report\n"
         "  --details   where the machine code comes from, for a support desk\n"
         "  --version   the product name and version\n"
         "  --help      this text\n";
}

}  // namespace tavrel
