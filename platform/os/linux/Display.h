// Which displays the environment names for the Linux program's windows, whether a named Wayland
// compositor answers, and which Qt platform the window module starts on.
#pragma once

#include <optional>
#include <string>

namespace tavrel::platform {

// The environment's display variables, as read at start.
struct DisplayEnvironment {
  std::string qtPlatform;      // QT_QPA_PLATFORM: a platform, or a ";"-separated list to try
  std::string waylandDisplay;  // WAYLAND_DISPLAY: a socket name or an absolute socket path
  std::string waylandSocket;   // WAYLAND_SOCKET: a connected descriptor a compositor handed on
  std::string runtimeDir;      // XDG_RUNTIME_DIR, where a named Wayland socket lives
  std::string xDisplay;        // DISPLAY
};

// The variables as this process has them now.
DisplayEnvironment ReadDisplayEnvironment();

// False when nothing names a display at all: the window module is then not even loaded.
bool AnyDisplayNamed(const DisplayEnvironment& env);

// The compositor's socket as libwayland finds it: an absolute WAYLAND_DISPLAY as it is, else the
// name (by default "wayland-0") in XDG_RUNTIME_DIR; nothing when that folder is not set.
std::optional<std::string> WaylandSocketPath(const DisplayEnvironment& env);

// How long a display (a Wayland compositor, an X server) gets to answer a first request before
// it counts as no display: one that hangs then would hang Qt as well.
constexpr int kDisplayAnswerMs = 5000;

// True when a Wayland compositor listens at `path` and answers a wl_display.sync request within
// `timeoutMs`. A socket file left by a compositor that has gone refuses the connection, and a
// compositor that hangs would hang Qt as well, so both count as no compositor.
bool WaylandCompositorAnswers(const std::string& path, int timeoutMs = kDisplayAnswerMs);

// True when WAYLAND_SOCKET holds a descriptor this process has open.
bool WaylandSocketHandedOn(const DisplayEnvironment& env);

// The Qt platform (or ";"-separated list) to start on, from the environment and which displays
// answer: nothing when none of them does, for Qt would abort; an empty string leaves the choice
// to Qt. An explicit QT_QPA_PLATFORM is followed with the entries that cannot be reached left out,
// and those that show nothing by design (offscreen, minimal), so that where nothing else is left
// the code is printed as with no display; other platforms (vnc, linuxfb…) are trusted as they
// are, and one that then has no screen is refused as Qt starts (QtStart.cpp). Otherwise the
// one display that answers is named, so that Qt does not try another first (Debian's Qt tries
// Wayland before X, and XDG_SESSION_TYPE may point it at either).
std::optional<std::string> ChooseQtPlatform(const DisplayEnvironment& env, bool waylandAnswers,
                                            bool xAnswers);

// Whether the Wayland compositor the environment names (or Qt's default one) answers. A handed-on
// descriptor is libwayland's only choice when set, and is not written to: it belongs to Qt.
bool WaylandAnswers(const DisplayEnvironment& env);

}  // namespace tavrel::platform
