// Unit tests of the Linux display choice: where the Wayland socket is, whether a compositor
// answers there (real Unix sockets), and which Qt platform the window module starts on.
#include "platform/os/linux/Display.h"
#include "platform/os/linux/UniqueFd.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace tavrel::platform {
namespace {

DisplayEnvironment Env(std::string qtPlatform, std::string wayland, std::string x,
                       std::string runtimeDir = "/run/user/1000", std::string waylandSocket = "") {
  return {std::move(qtPlatform), std::move(wayland), std::move(waylandSocket),
          std::move(runtimeDir), std::move(x)};
}

TEST(Display, WaylandSocketPathFollowsLibwayland) {
  struct Case {
    DisplayEnvironment env;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {Env("", "wayland-1", ""), "/run/user/1000/wayland-1"},
      {Env("", "", ""), "/run/user/1000/wayland-0"},  // Qt's Wayland platform connects there
      {Env("", "/tmp/compositor.sock", "", ""), "/tmp/compositor.sock"},
      {Env("", "wayland-1", "", ""), std::nullopt},  // a name needs the runtime folder
  };
  for (const auto& c : cases)
    EXPECT_EQ(WaylandSocketPath(c.env), c.path)
        << c.env.waylandDisplay << " in " << c.env.runtimeDir;
}

TEST(Display, QtPlatformFollowsWhatAnswers) {
  struct Case {
    DisplayEnvironment env;
    bool wayland, x;
    std::optional<std::string> platform;  // "" leaves the choice to Qt; nothing: no display
  };
  const Case cases[] = {
      {Env("", "wayland-0", ":0"), true, true, ""},
      {Env("", "wayland-0", ":0"), false, true, "xcb"},
      {Env("", "wayland-0", ":0"), true, false, "wayland"},
      {Env("", "wayland-0", ""), false, false, std::nullopt},
      {Env("", "", ":0"), false, true, "xcb"},
      // A compositor at the default socket counts only when asked for.
      {Env("", "", ":0"), true, true, "xcb"},
      {Env("", "", ""), true, false, std::nullopt},
      {Env("", "", "", "/run/user/1000", "5"), true, false, "wayland"},
      // An explicit choice keeps its order and options, without the entries that cannot start.
      {Env("wayland;xcb", "w", ":0"), false, true, "xcb"},
      {Env("wayland-egl;xcb:nograb", "w", ":0"), true, false, "wayland-egl"},
      {Env("xcb:nograb;wayland", "w", ":0"), true, true, "xcb:nograb;wayland"},
      {Env("wayland", "w", ":0"), false, true, std::nullopt},
      {Env("xcb", "", ""), false, false, std::nullopt},
      // Platforms that show nothing by design are no display: the code is printed instead of a
      // window no one sees.
      {Env("offscreen", "", ""), false, false, std::nullopt},
      {Env("minimal", "", ":0"), false, true, std::nullopt},
      {Env("wayland;offscreen", "", ""), false, false, std::nullopt},
      {Env("offscreen:fontconfig;xcb", "", ":0"), false, true, "xcb"},
      {Env("minimal;offscreen", "w", ":0"), true, true, std::nullopt},
      // Other platforms needing no display server (a framebuffer, a remote viewer) are trusted.
      {Env("vnc", "", ""), false, false, "vnc"},
      {Env("wayland;linuxfb:fb=/dev/fb1", "", ""), false, false, "linuxfb:fb=/dev/fb1"},
      {Env("minimalegl", "", ""), false, false, "minimalegl"},
      {Env(";", "", ":0"), false, true, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseQtPlatform(c.env, c.wayland, c.x), c.platform)
        << "QT_QPA_PLATFORM=" << c.env.qtPlatform << " WAYLAND_DISPLAY=" << c.env.waylandDisplay
        << " DISPLAY=" << c.env.xDisplay << " wayland " << c.wayland << " x " << c.x;
}

// A listening Unix socket in a folder of its own, removed with it.
class Listener {
 public:
  Listener() {
    char folder[] = "/tmp/tavrel-display-XXXXXX";
    folder_ = mkdtemp(folder);
    path_ = folder_ + "/socket";
    fd_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path_.copy(address.sun_path, path_.size());
    ok_ = fd_ &&
          ::bind(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
          ::listen(fd_.get(), 4) == 0;
  }
  ~Listener() { std::filesystem::remove_all(folder_); }
  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }
  int fd() const { return fd_.get(); }
  void Close() { fd_ = UniqueFd(); }

 private:
  std::string folder_, path_;
  UniqueFd fd_;
  bool ok_ = false;
};

TEST(Display, CompositorAnswersOnlyWhenItReplies) {
  Listener silent;
  ASSERT_TRUE(silent.ok());
  EXPECT_FALSE(WaylandCompositorAnswers(silent.path(), 200)) << "a listener that never replies";

  Listener gone;
  ASSERT_TRUE(gone.ok());
  gone.Close();
  EXPECT_FALSE(WaylandCompositorAnswers(gone.path(), 200)) << "a socket file left behind";
  EXPECT_FALSE(WaylandCompositorAnswers(gone.path() + "-none", 200)) << "no socket";
  EXPECT_FALSE(WaylandCompositorAnswers("/" + std::string(200, 'x'), 200)) << "too long a path";

  // A compositor reads the 12-byte sync request and replies.
  Listener live;
  ASSERT_TRUE(live.ok());
  std::thread compositor([&live] {
    UniqueFd client(::accept(live.fd(), nullptr, nullptr));
    char request[12];
    if (client && ::recv(client.get(), request, sizeof request, MSG_WAITALL) == sizeof request)
      ::send(client.get(), request, sizeof request, MSG_NOSIGNAL);
  });
  EXPECT_TRUE(WaylandCompositorAnswers(live.path(), 10000));
  compositor.join();
}

}  // namespace
}  // namespace tavrel::platform
