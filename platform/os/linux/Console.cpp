// Standard output on Linux: always there, in the character set of the user's locale.
#include "platform/os/Console.h"

#include "platform/base/Text.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <memory>
#include <string_view>
#include <type_traits>

namespace tavrel::platform {
namespace {

struct IconvDeleter {
  void operator()(iconv_t converter) const { ::iconv_close(converter); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvDeleter>;

// The character set the terminal (or whatever reads the output) expects, from the environment's
// locale; "ANSI_X3.4-1968" (ASCII) in the C and POSIX locales.
const std::string& OutputCharset() {
  static const std::string charset = [] {
    std::setlocale(LC_CTYPE, "");
    return std::string(::nl_langinfo(CODESET));
  }();
  return charset;
}

// The byte count of the UTF-8 character that starts with `lead` (valid UTF-8 only).
std::size_t CharacterLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

}  // namespace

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
  const std::string text = ValidUtf8(utf8);
  // ASCII reads the same in every character set a locale can have (glibc's are all supersets of
  // it), so the code and the usual answers go out without looking the locale up.
  if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return text;
  const std::string& charset = OutputCharset();
  if (charset == "UTF-8") return text;
  const IconvHandle converter(::iconv_open(charset.c_str(), "UTF-8"));
  const bool canConvert = converter.get() != reinterpret_cast<iconv_t>(-1);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = CharacterLength(static_cast<unsigned char>(text[i]));
    std::string one = text.substr(i, length);
    i += length;
    // Without a converter (an unknown set), ASCII is what every set still shows right.
    if (!canConvert) {
      out += length == 1 ? one : "?";
      continue;
    }
    char converted[16];
    char* in = one.data();
    std::size_t inLeft = one.size();
    char* at = converted;
    std::size_t outLeft = sizeof converted;
    if (::iconv(converter.get(), &in, &inLeft, &at, &outLeft) == static_cast<std::size_t>(-1)) {
      out += '?';
      ::iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    } else {
      out.append(converted, static_cast<std::size_t>(at - converted));
    }
  }
  if (canConvert) {
    // A stateful set (ISO-2022) returns to its initial shift state at the end.
    char tail[16];
    char* at = tail;
    std::size_t outLeft = sizeof tail;
    if (::iconv(converter.get(), nullptr, nullptr, &at, &outLeft) != static_cast<std::size_t>(-1))
      out.append(tail, static_cast<std::size_t>(at - tail));
  }
  return out;
}

void ShowConsoleFallback(const std::string&, const std::string& utf8) {
  std::fputs(ConsoleText(utf8).c_str(), stdout);
}

}  // namespace tavrel::platform
