// Text conversions: UTF-8 to and from UTF-16 and code page 1252, UTF-8 to Latin-1, outside bytes
// made valid UTF-8,
// and control characters escaped for display. The program's own text is UTF-8 throughout.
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

// UTF-8 as UTF-16, the text of Windows' Unicode calls and of version blocks: a character past
// U+FFFF becomes a surrogate pair, and each byte that does not begin a valid sequence U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// UTF-16 as UTF-8: a surrogate without its partner becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// UTF-8 as ISO 8859-1 (Latin-1), the encoding of X11's STRING: a character it lacks becomes "?",
// one for each character, and so does each byte that does not begin a valid sequence.
std::string Utf8ToLatin1(std::string_view utf8);
// How many UTF-16 units the text takes, which is how the native edit boxes of both systems count
// the characters of a selection.
std::size_t Utf16Length(std::string_view utf8);

// Bytes that ought to be UTF-8 (a Linux path, host name or file) as valid UTF-8: valid sequences
// are kept as they are; each byte that does not begin one (a stray continuation byte, a cut or
// overlong sequence, a surrogate, a value past U+10FFFF) becomes U+FFFD.
std::string ValidUtf8(std::string_view bytes);

// UTF-8 text from outside as a terminal or message box may show it: every control character
// (C0, DEL and C1) is written as an escape ("\n", "\t", "\r", "\x1B", "\u009D"), so one value
// is always one line and nothing in it is obeyed. Input that is not valid UTF-8 goes through
// ValidUtf8 first.
std::string EscapeControls(std::string_view text);

}  // namespace tavrel::platform
