// Which display, if any, the environment names for the Linux program's windows.
#pragma once

#include <cstdlib>

namespace tavrel::platform {

// Chosen: a Qt platform set explicitly or a Wayland session, both trusted as they are. X: only
// an X display, which has to accept a connection before Qt is started on it.
enum class NamedDisplay { None, Chosen, X };

inline NamedDisplay DisplayNamed() {
  const auto named = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
  };
  if (named("QT_QPA_PLATFORM") || named("WAYLAND_DISPLAY")) return NamedDisplay::Chosen;
  if (named("DISPLAY")) return NamedDisplay::X;
  return NamedDisplay::None;
}

}  // namespace tavrel::platform
