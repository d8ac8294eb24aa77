# Script mode: writes OUTPUT, a C++ table of the description FILES, for the Linux program.
set(entries "")
set(arrays "")
set(index 0)
foreach(file IN LISTS FILES)
  get_filename_component(class ${file} NAME_WE)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "constexpr char kData${index}[] = {${bytes}};\n")
  string(APPEND entries "    {\"${class}\", {kData${index}, sizeof kData${index}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT} "// Generated from the stored form descriptions; do not edit.
#include \"platform/os/Resources.h\"

#include <string_view>
#include <utility>

namespace tavrel::platform {
namespace {
${arrays}
constexpr std::pair<std::string_view, std::string_view> kForms[] = {
${entries}};
}  // namespace

std::optional<std::string> FormDescription(std::string_view className) {
  for (const auto& [name, text] : kForms)
    if (name == className) return std::string(text);
  return std::nullopt;
}

}  // namespace tavrel::platform
")
