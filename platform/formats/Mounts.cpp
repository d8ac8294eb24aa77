// Parsing of /proc/self/mountinfo and the choice of the mount that holds a path.
#include "platform/formats/Mounts.h"

#include <charconv>

namespace tavrel::platform {
namespace {

bool IsOctalDigit(char c) {
  return c >= '0' && c <= '7';
}

// Splits on single spaces (spaces inside fields are escaped). A field can be empty: a mount
// made with "" as its source shows nothing between two spaces.
std::vector<std::string_view> Fields(std::string_view line) {
  // The fields are views into the line and must not outlive its text. Empty ones are kept because
  // ParseLine finds fields by position, and dropping one would shift those after it.
  std::vector<std::string_view> fields;
  for (;;) {
    const auto space = line.find(' ');
    fields.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return fields;
}

// The whole text must be one number that fits; "8x", "-1" and an empty text fail. The value is
// meaningful only when this returns true.
bool ParseUnsigned(std::string_view text, unsigned& value) {
  const auto* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end && !text.empty();
}

// "8:17" into its two numbers.
bool ParseDeviceNumber(std::string_view text, unsigned& major, unsigned& minor) {
  const auto colon = text.find(':');
  return colon != std::string_view::npos && ParseUnsigned(text.substr(0, colon), major) &&
         ParseUnsigned(text.substr(colon + 1), minor);
}

std::optional<MountEntry> ParseLine(std::string_view line) {
  // id parent major:minor root mount-point options [optional fields...] - type source super-options
  const auto fields = Fields(line);
  // Nine is the least a usable line has: six fixed fields, the separator, the type and the source.
  if (fields.size() < 9) return std::nullopt;
  // The search starts behind the six fixed fields, so a "-" among them is not taken for the
  // separator.
  std::size_t separator = 6;
  while (separator < fields.size() && fields[separator] != "-") ++separator;
  // This also covers a missing separator, where the index has reached the field count.
  if (separator + 2 >= fields.size()) return std::nullopt;

  MountEntry entry;
  if (!ParseDeviceNumber(fields[2], entry.major, entry.minor)) return std::nullopt;
  // Decoded only after splitting, so a space inside a mount point cannot break the line into extra
  // fields.
  entry.mountPoint = DecodeMountField(fields[4]);
  if (entry.mountPoint.empty() || entry.mountPoint.front() != '/') return std::nullopt;
  entry.fsType = DecodeMountField(fields[separator + 1]);
  entry.source = DecodeMountField(fields[separator + 2]);
  return entry;
}

// Whether `mountPoint` is `path` or a directory above it.
bool Holds(std::string_view mountPoint, std::string_view path) {
  // The root needs its own rule: the test below would look for a slash after the "/" and refuse
  // "/home".
  if (mountPoint == "/") return !path.empty() && path.front() == '/';
  if (path.substr(0, mountPoint.size()) != mountPoint) return false;
  // The prefix must end at a component boundary, so "/media/a" holds "/media/a/b" but not
  // "/media/ab".
  return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

}  // namespace

std::string DecodeMountField(std::string_view field) {
  std::string decoded;
  decoded.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && IsOctalDigit(field[i + 1]) &&
        IsOctalDigit(field[i + 2]) && IsOctalDigit(field[i + 3])) {
      // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. A backslash without three octal digits
      // after it is copied as it stands.
      decoded += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                   (field[i + 3] - '0'));
      // Together with the loop's own step this passes all four characters of the escape.
      i += 3;
    } else {
      decoded += field[i];
    }
  }
  return decoded;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  while (!text.empty()) {
    const auto newline = text.find('\n');
    if (auto entry = ParseLine(text.substr(0, newline))) mounts.push_back(std::move(*entry));
    if (newline == std::string_view::npos) break;
    text.remove_prefix(newline + 1);
  }
  return mounts;
}

std::optional<MountEntry> MountHolding(const std::vector<MountEntry>& mounts,
                                       std::string_view canonicalPath) {
  const MountEntry* best = nullptr;
  for (const auto& mount : mounts) {
    if (!Holds(mount.mountPoint, canonicalPath)) continue;
    // All candidates are prefixes of the same path, so equal length means the same mount point,
    // and ">=" lets the later one win.
    if (!best || mount.mountPoint.size() >= best->mountPoint.size()) best = &mount;
  }
  if (!best) return std::nullopt;
  return *best;
}

}  // namespace tavrel::platform
