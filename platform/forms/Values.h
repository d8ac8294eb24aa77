// The plain values the framework and the window backend share: colours, fonts, bounds, cursors.
#pragma once

#include <cstdint>
#include <string>

namespace tavrel::platform {

// A colour: one of the system's colours, or an RGB value.
struct Color {
  enum class Role { Rgb, ButtonFace, WindowText, Window };
  Role role = Role::Rgb;
  std::uint32_t rgb = 0;  // 0xRRGGBB, used when role is Rgb
  bool operator==(const Color&) const = default;
};

struct Font {
  std::string name = "MS Sans Serif";
  int height = -11;  // in 96-dpi pixels; negative: the character height without leading
  int charset = 1;   // DEFAULT_CHARSET
  Color color{Color::Role::WindowText};
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  bool operator==(const Font&) const = default;
};

struct Bounds {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Bounds&) const = default;
};

enum class Cursor { Default, HandPoint };

}  // namespace tavrel::platform
