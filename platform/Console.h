// Standard output for a program that is also a windowed one.
#pragma once

#include <string>

namespace tavrel::platform {

// Makes standard output reach whoever started the program; false when there is nobody to print to
// (Windows: a windowed program started without a console and without redirection).
bool AttachOutput();

// The program's 8-bit text (code page 1252) as the terminal shows it: UTF-8 on Linux, unchanged
// on Windows, whose console reads the program's own code page.
std::string ConsoleText(const std::string& ansi);

}  // namespace tavrel::platform
