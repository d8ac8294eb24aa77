// Fuzz target for the stored-form description reader and the code page 1252 conversions it
// uses. The input is the text of a description.
#include "platform/formats/Description.h"
#include "platform/base/Text.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace tavrel::platform;

// A broken promise of the code under test: say which, and stop as a crash.
void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz_description: %s\n", what);
  std::abort();
}

bool IsIdentifier(std::string_view text) {
  if (text.empty()) return false;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (!(std::isalnum(byte) || ch == '_')) return false;
  }
  return !std::isdigit(static_cast<unsigned char>(text.front()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Malformed text raises DescriptionError and nothing else; whatever is accepted is sound.
  try {
    const auto objects = ParseDescription(text, "fuzz");
    Require(!objects.empty(), "an accepted description has objects");
    int previousLine = 0;
    for (const auto& object : objects) {
      Require(IsIdentifier(object.name) && IsIdentifier(object.className),
              "objects have identifiers for name and class");
      Require(object.line > previousLine, "lines count up");
      previousLine = object.line;
      for (const auto& property : object.properties) {
        Require(!property.name.empty() && property.line > previousLine,
                "properties have names and count up");
        previousLine = property.line;
        if (property.value.kind == DescriptionValue::Kind::Identifier)
          Require(IsIdentifier(property.value.text), "identifier values are identifiers");
        for (const auto& name : property.value.names)
          Require(IsIdentifier(name), "set members are identifiers");
      }
    }
  } catch (const DescriptionError&) {
  }

  // Every 8-bit text survives the trip through UTF-8; UTF-8 that converts at all is the one
  // encoding of its text, so it comes back unchanged.
  Require(Utf8ToAnsi(AnsiToUtf8(text)) == std::string(text), "8-bit text survives UTF-8");
  if (const auto ansi = Utf8ToAnsi(text))
    Require(AnsiToUtf8(*ansi) == text, "accepted UTF-8 is the one encoding of its text");
  return 0;
}
