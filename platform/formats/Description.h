// Stored form descriptions: the text format a window's layout is kept in, and its reader.
//
// A description is a list of objects; the first is the form itself, the rest are the components
// it owns, in creation order. Each object opens with an unindented line "object Name: Class" and
// is followed by indented "Property = value" lines. A value is an integer, a "string" (UTF-8, with
// \" and \\ escapes), an identifier (an enum member or a handler name) or
// a set [a, b]. Blank lines and lines starting with # are ignored.
#pragma once

#include "platform/base/Error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::platform {

// A fault in a description; the message names the source (the program names the form's class)
// and the line, "TForm1:12: ...".
class DescriptionError : public Error {
 public:
  DescriptionError(const std::string& source, int line, const std::string& what);
};

struct DescriptionValue {
  enum class Kind { Integer, String, Identifier, Set };
  Kind kind = Kind::Integer;
  std::int64_t integer = 0;
  std::string text;                // String (UTF-8) or Identifier
  std::vector<std::string> names;  // Set
};

struct DescriptionProperty {
  std::string name;
  DescriptionValue value;
  int line = 0;
};

struct DescriptionObject {
  std::string name;
  std::string className;
  int line = 0;
  std::vector<DescriptionProperty> properties;
};

// Throws DescriptionError for malformed text; an empty description is malformed.
std::vector<DescriptionObject> ParseDescription(std::string_view text, const std::string& source);

}  // namespace tavrel::platform
