// The program's command line: with no argument it opens its window; the options print instead.
#pragma once

#include <string>
#include <vector>

namespace tavrel {

enum class Command { Window, Code, Report, Details, Version, Help, Invalid };

// An internal option, left out of the usage text: the process the Linux window starts to keep its
// copied text on the clipboard once the window has closed, the text on its standard input.
inline constexpr char kKeepClipboardOption[] = "--keep-clipboard";

struct ParsedCommandLine {
  Command command = Command::Window;
  std::string error;  // for Invalid: what was wrong, one line (UTF-8, controls escaped)
};

// The arguments are UTF-8 text.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage text --help prints.
std::string UsageText();

}  // namespace tavrel
