// Fuzz target for the os-release reader and the system name made from it. The input is the
// text of an os-release file.
#include "exeinfo/OsName.h"
#include "platform/base/Text.h"
#include "platform/formats/OsRelease.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// A broken promise of the code under test: say which, and stop as a crash.
void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz_os_release: %s\n", what);
  std::abort();
}

bool IsKey(std::string_view key) {
  if (key.empty() || (key.front() >= '0' && key.front() <= '9')) return false;
  for (const char c : key)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto fields = tavrel::ParseOsRelease(text);
  for (const auto& [key, value] : fields) {
    Require(IsKey(key), "keys are shell variable names");
    Require(value.size() <= text.size(), "a value comes from the text");
    for (std::size_t i = 0; i < value.size(); ++i) {
      const auto byte = static_cast<unsigned char>(value[i]);
      Require(byte >= 0x20 && byte != 0x7F, "values hold no control characters");
      const auto next = i + 1 < value.size() ? static_cast<unsigned char>(value[i + 1]) : 0;
      Require(byte != 0xC2 || next < 0x80 || next > 0x9F, "values hold no C1 controls");
    }
  }
  // The name is one line of the report: never empty, never a line break.
  const std::string name = tavrel::LinuxOsName(fields, "6.1.0-fuzz");
  Require(!name.empty(), "a name is never empty");
  Require(name.find_first_of("\r\n") == std::string::npos, "a name is one line");
  Require(tavrel::platform::ValidUtf8(name) == name, "a name is valid UTF-8");
  return 0;
}
