// Standard output for a program that is also a windowed one.
#pragma once

#include <string>

namespace tavrel::platform {

// Linux: gives a standard stream the caller closed (`>&-`) a stand-in that cannot be written, so
// that no file the program opens later takes its place and a write to it still fails. Call
// first thing. Windows: nothing to do.
void GuardStandardStreams();

// Makes standard output reach whoever started the program; false when there is nobody to print to
// (Windows: a windowed program started without a console and without redirection).
bool AttachOutput();

// The program's UTF-8 text in the character set of where it is printed: Linux, the locale's
// (LC_CTYPE); Windows, the console's output code page, or the ANSI code page when the output is
// redirected. A character that set lacks becomes "?".
std::string ConsoleText(const std::string& utf8);

// Shows what an option prints where AttachOutput found nobody to print to. Windows: a message
// box with `caption`. Linux, where standard output is always there: writes it there.
void ShowConsoleFallback(const std::string& caption, const std::string& utf8);

}  // namespace tavrel::platform
