// Standard output on Linux: always there, in the character set of the user's locale.
#include "platform/os/Console.h"

#include "platform/os/linux/Charset.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tavrel::platform {

void GuardStandardStreams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // Opened for reading only: a write to the number fails (EBADF) as it would have closed.
    const int standIn = ::open("/dev/null", O_RDONLY | O_NOCTTY);
    if (standIn >= 0 && standIn != fd) {
      ::dup2(standIn, fd);
      ::close(standIn);
    }
  }
}

bool AttachOutput() {
  return true;
}

std::string ConsoleText(const std::string& utf8) {
  // The code and the usual answers are ASCII: they go out without looking the locale up.
  if (IsAscii(utf8)) return utf8;
  return CharsetFromUtf8(utf8, LocaleCharset());
}

void ShowConsoleFallback(const std::string&, const std::string& utf8) {
  std::fputs(ConsoleText(utf8).c_str(), stdout);
}

}  // namespace tavrel::platform
