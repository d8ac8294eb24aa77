// The program's 8-bit text is Windows code page 1252; conversions to and from UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrel::platform {

// The character a code page 1252 byte stands for. The five bytes the code page leaves
// unassigned stand for the control characters of the same number, as Windows maps them.
char32_t CharFromAnsi(char byte);
// The code page 1252 byte for a character; nothing when the code page lacks it.
std::optional<char> AnsiFromChar(char32_t ch);

std::string AnsiToUtf8(std::string_view ansi);
// Nothing when the text is not valid UTF-8 or holds a character code page 1252 lacks.
std::optional<std::string> Utf8ToAnsi(std::string_view utf8);

}  // namespace tavrel::platform
