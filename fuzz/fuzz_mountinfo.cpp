// Fuzz target for the mount table reader: /proc/self/mountinfo lines carry mount points and
// sources that any user can name. The input is mountinfo text; its first line, if it starts with
// "/", is also the path whose mount is looked up.
#include "platform/formats/Mounts.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz_mountinfo: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavrel::platform;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto mounts = ParseMountInfo(text);
  for (const auto& mount : mounts) {
    Require(!mount.mountPoint.empty() && mount.mountPoint.front() == '/',
            "mount points are absolute");
    Require(mount.mountPoint.size() <= size && mount.source.size() <= size,
            "decoding never makes a field longer");
  }
  const std::string_view path = text.substr(0, text.find('\n'));
  if (!path.empty() && path.front() == '/') {
    if (const auto held = MountHolding(mounts, path)) {
      const std::string_view point = held->mountPoint;
      Require(point == "/" || (path.substr(0, point.size()) == point &&
                               (path.size() == point.size() || path[point.size()] == '/')),
              "the mount holding a path is a whole-component prefix of it");
    }
  }
  const std::string decoded = DecodeMountField(text);
  Require(decoded.size() <= size, "decoding never makes a field longer");
  return 0;
}
