// The os-release file of a Linux system: a reader for its shell-style assignments.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tavrel {

// The assignments of os-release text, key to value (UTF-8, as the file has it). The file is
// shell-compatible: KEY=value lines, the value unquoted or in single or double quotes (unquoted, a
// backslash takes the next character literally; in double quotes it does so before $ " \ and `),
// blank lines and lines starting with "#" ignored. A line that is not a sound assignment, or whose
// value holds a control character (C0, DEL or C1), is skipped; of a key assigned twice the last
// value counts. Text holding a zero byte is not os-release text: nothing.
std::map<std::string, std::string> ParseOsRelease(std::string_view text);

}  // namespace tavrel
