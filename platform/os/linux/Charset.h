// The character set of the user's locale, and text converted between it and the program's UTF-8.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace tavrel::platform {

// True when every byte is ASCII, which reads the same in every character set a locale can have
// (glibc's are all supersets of it).
inline bool IsAscii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// LC_CTYPE's character set as the C library names it: "UTF-8", "EUC-JP", "GB18030", and
// "ANSI_X3.4-1968" (ASCII) in the C and POSIX locales. Read from the environment once.
const std::string& LocaleCharset();

// `text`, written in `charset`, as UTF-8. UTF-8 and ASCII text is only checked (ASCII locales are
// where scripts and services run, and the names they meet are UTF-8 far more often than not), as
// is text in a set the system cannot convert from. Each byte that does not convert becomes U+FFFD,
// so nothing is lost silently and nothing is passed on that is not UTF-8.
std::string Utf8FromCharset(std::string_view text, const std::string& charset);

// UTF-8 `utf8` in `charset`; a character the set lacks becomes "?", as does every non-ASCII
// character when the system cannot convert to the set at all.
std::string CharsetFromUtf8(std::string_view utf8, const std::string& charset);

}  // namespace tavrel::platform
