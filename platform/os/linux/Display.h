// Which displays the environment names for the Linux program's windows, whether a named Wayland
// compositor answers, and which Qt platform the window module starts on.
#pragma once

#include "platform/os/linux/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel::platform {

// The environment's display variables, as read at start.
struct DisplayEnvironment {
  std::string qtPlatform;      // QT_QPA_PLATFORM: a platform, or a ";"-separated list to try
  std::string waylandDisplay;  // WAYLAND_DISPLAY: a socket name or an absolute socket path
  std::string waylandSocket;   // WAYLAND_SOCKET: a connected descriptor a compositor handed on
  std::string runtimeDir;      // XDG_RUNTIME_DIR, where a named Wayland socket lives
  std::string xDisplay;        // DISPLAY
};

inline DisplayEnvironment ReadDisplayEnvironment() {
  const auto read = [](const char* variable) {
    const char* value = std::getenv(variable);
    return std::string(value ? value : "");
  };
  return {read("QT_QPA_PLATFORM"), read("WAYLAND_DISPLAY"), read("WAYLAND_SOCKET"),
          read("XDG_RUNTIME_DIR"), read("DISPLAY")};
}

// False when nothing names a display at all: the window module is then not even loaded.
inline bool AnyDisplayNamed(const DisplayEnvironment& env) {
  return !env.qtPlatform.empty() || !env.waylandDisplay.empty() || !env.waylandSocket.empty() ||
         !env.xDisplay.empty();
}

// The compositor's socket as libwayland finds it: an absolute WAYLAND_DISPLAY as it is, else the
// name (by default "wayland-0") in XDG_RUNTIME_DIR; nothing when that folder is not set.
inline std::optional<std::string> WaylandSocketPath(const DisplayEnvironment& env) {
  const std::string name = env.waylandDisplay.empty() ? "wayland-0" : env.waylandDisplay;
  if (name.front() == '/') return name;
  if (env.runtimeDir.empty()) return std::nullopt;
  return env.runtimeDir + "/" + name;
}

// True when a Wayland compositor listens at `path` and answers a wl_display.sync request within
// `timeoutMs`. A socket file left by a compositor that has gone refuses the connection, and a
// compositor that hangs would hang Qt as well, so both count as no compositor.
inline bool WaylandCompositorAnswers(const std::string& path, int timeoutMs = 5000) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) return false;
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return false;
  // The wire format: the object (the display is object 1), the message's size in bytes and its
  // opcode (sync is 0), then the new callback's id, all in the host's byte order.
  const std::uint32_t sync[] = {1, (12u << 16) | 0u, 2};
  if (::send(socket.get(), sync, sizeof sync, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof sync))
    return false;
  pollfd reply{socket.get(), POLLIN, 0};
  if (::poll(&reply, 1, timeoutMs) != 1 || !(reply.revents & POLLIN)) return false;
  char byte = 0;
  return ::recv(socket.get(), &byte, 1, MSG_PEEK) == 1;
}

// True when WAYLAND_SOCKET holds a descriptor this process has open.
inline bool WaylandSocketHandedOn(const DisplayEnvironment& env) {
  if (env.waylandSocket.empty()) return false;
  char* end = nullptr;
  const long fd = std::strtol(env.waylandSocket.c_str(), &end, 10);
  return *end == '\0' && fd >= 0 && fd <= 65535 && ::fcntl(static_cast<int>(fd), F_GETFD) != -1;
}

// The Qt platform (or ";"-separated list) to start on, from the environment and which displays
// answer: nothing when none of them does, for Qt would abort; an empty string leaves the choice
// to Qt. An explicit QT_QPA_PLATFORM is followed with the entries that cannot be reached left out;
// platforms other than Wayland and X (offscreen, vnc…) are trusted as they are. Otherwise the
// one display that answers is named, so that Qt does not try another first (Debian's Qt tries
// Wayland before X, and XDG_SESSION_TYPE may point it at either).
inline std::optional<std::string> ChooseQtPlatform(const DisplayEnvironment& env,
                                                   bool waylandAnswers, bool xAnswers) {
  if (!env.qtPlatform.empty()) {
    std::string kept;
    std::string_view rest = env.qtPlatform;
    while (!rest.empty()) {
      const auto end = rest.find(';');
      const std::string_view entry = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      // An entry is the plugin's name, then its options after a ':'.
      const std::string_view plugin = entry.substr(0, entry.find(':'));
      if (plugin.empty()) continue;
      if (plugin.starts_with("wayland") && !waylandAnswers) continue;
      if (plugin == "xcb" && !xAnswers) continue;
      if (!kept.empty()) kept += ';';
      kept += entry;
    }
    if (kept.empty()) return std::nullopt;
    return kept;
  }
  const bool wayland =
      (!env.waylandDisplay.empty() || !env.waylandSocket.empty()) && waylandAnswers;
  const bool x = !env.xDisplay.empty() && xAnswers;
  if (wayland && x) return std::string();
  if (wayland) return std::string("wayland");
  if (x) return std::string("xcb");
  return std::nullopt;
}

// Whether the Wayland compositor the environment names (or Qt's default one) answers. A handed-on
// descriptor is libwayland's only choice when set, and is not written to: it belongs to Qt.
inline bool WaylandAnswers(const DisplayEnvironment& env) {
  if (!env.waylandSocket.empty()) return WaylandSocketHandedOn(env);
  const auto path = WaylandSocketPath(env);
  return path && WaylandCompositorAnswers(*path);
}

}  // namespace tavrel::platform
