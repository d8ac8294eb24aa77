// Standard output on Linux: always there.
#include "platform/Console.h"

#include "platform/Text.h"

namespace tavrel::platform {

bool AttachOutput() {
  return true;
}

std::string ConsoleText(const std::string& ansi) {
  return AnsiToUtf8(ansi);
}

}  // namespace tavrel::platform
