// The display choice for the Linux program's windows: the program asks it whether to load the
// window module at all, the module which Qt platform to start on.
#include "platform/os/linux/Display.h"

#include "platform/os/linux/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace tavrel::platform {

DisplayEnvironment ReadDisplayEnvironment() {
  const auto read = [](const char* variable) {
    const char* value = std::getenv(variable);
    return std::string(value ? value : "");
  };
  return {read("QT_QPA_PLATFORM"), read("WAYLAND_DISPLAY"), read("WAYLAND_SOCKET"),
          read("XDG_RUNTIME_DIR"), read("DISPLAY")};
}

bool AnyDisplayNamed(const DisplayEnvironment& env) {
  return !env.qtPlatform.empty() || !env.waylandDisplay.empty() || !env.waylandSocket.empty() ||
         !env.xDisplay.empty();
}

std::optional<std::string> WaylandSocketPath(const DisplayEnvironment& env) {
  std::string name = env.waylandDisplay.empty() ? "wayland-0" : env.waylandDisplay;
  if (name.front() == '/') return name;
  if (env.runtimeDir.empty()) return std::nullopt;
  return env.runtimeDir + "/" + name;
}

bool WaylandCompositorAnswers(const std::string& path, int timeoutMs) {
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

bool WaylandSocketHandedOn(const DisplayEnvironment& env) {
  if (env.waylandSocket.empty()) return false;
  char* end = nullptr;
  const long fd = std::strtol(env.waylandSocket.c_str(), &end, 10);
  return *end == '\0' && fd >= 0 && fd <= 65535 && ::fcntl(static_cast<int>(fd), F_GETFD) != -1;
}

namespace {

// Qt's platforms that draw nowhere anyone can see: a window there would wait unseen for a click
// that cannot come.
bool ShowsNothing(std::string_view plugin) {
  return plugin == "offscreen" || plugin == "minimal";
}

}  // namespace

std::optional<std::string> ChooseQtPlatform(const DisplayEnvironment& env, bool waylandAnswers,
                                            bool xAnswers) {
  if (!env.qtPlatform.empty()) {
    std::string kept;
    std::string_view rest = env.qtPlatform;
    while (!rest.empty()) {
      const auto end = rest.find(';');
      const std::string_view entry = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      // An entry is the plugin's name, then its options after a ':'.
      const std::string_view plugin = entry.substr(0, entry.find(':'));
      if (plugin.empty() || ShowsNothing(plugin)) continue;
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

bool WaylandAnswers(const DisplayEnvironment& env) {
  if (!env.waylandSocket.empty()) return WaylandSocketHandedOn(env);
  const auto path = WaylandSocketPath(env);
  return path && WaylandCompositorAnswers(*path);
}

}  // namespace tavrel::platform
