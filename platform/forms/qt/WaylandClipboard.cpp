// The Wayland clipboard keeper's server: owns the selection through the data-control protocol,
// which gives a client without a window the clipboard, and writes the text to whoever pastes.
#include "platform/forms/qt/WaylandClipboard.h"

#include "platform/base/Text.h"
#include "platform/forms/qt/DataControl.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace tavrel::platform {
namespace {

// The mime types offered, as Wayland and X clients ask for text (the compositor passes X names
// on to X clients of its own). All but STRING get UTF-8.
constexpr const char* kMimeTypes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING",
                                      "TEXT", "STRING"};

// How long one paste may take to read the text: a client that stops reading holds the keeper
// no longer than this.
constexpr std::chrono::milliseconds kWriteTime{5000};

// Writes `bytes` to `fd` within kWriteTime; the fd is the paster's pipe, closed after.
void WriteText(int fd, std::string_view bytes) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const auto end = std::chrono::steady_clock::now() + kWriteTime;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd writable{fd, POLLOUT, 0};
    if (left.count() <= 0 || ::poll(&writable, 1, static_cast<int>(left.count())) <= 0) break;
  }
  ::close(fd);
}

struct ProxyDeleter {
  void operator()(wl_proxy* proxy) const { wl_proxy_destroy(proxy); }
};
using Proxy = std::unique_ptr<wl_proxy, ProxyDeleter>;
using Display = std::unique_ptr<wl_display, decltype(&wl_display_disconnect)>;

// What the registry offers: the first seat, and a data-control manager of either family.
struct Globals {
  Proxy seat;
  uint32_t managerName = 0;
  const char* family = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t /*version*/) {
  auto& globals = *static_cast<Globals*>(data);
  const std::string_view offered = interface;
  if (offered == "wl_seat" && !globals.seat) {
    globals.seat.reset(
        static_cast<wl_proxy*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
  } else if (offered == "ext_data_control_manager_v1") {
    // The standard family first, where a compositor offers both.
    globals.managerName = name;
    globals.family = "ext_data_control";
  } else if (offered == "zwlr_data_control_manager_v1" && !globals.family) {
    globals.managerName = name;
    globals.family = "zwlr_data_control";
  }
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

// The server's state, which the listeners below change.
struct Serving {
  std::string utf8, latin1;
  bool over = false;  // another client took the clipboard, or the seat went away
};

// A listener is a table of functions in the order of the interface's events.
struct SourceListener {
  void (*send)(void*, wl_proxy*, const char*, int32_t);
  void (*cancelled)(void*, wl_proxy*);
};
struct DeviceListener {
  void (*dataOffer)(void*, wl_proxy*, wl_proxy*);
  void (*selection)(void*, wl_proxy*, wl_proxy*);
  void (*finished)(void*, wl_proxy*);
  void (*primarySelection)(void*, wl_proxy*, wl_proxy*);
};

constexpr SourceListener kSourceListener{
    [](void* data, wl_proxy*, const char* mimeType, int32_t fd) {
      const auto& serving = *static_cast<Serving*>(data);
      WriteText(fd, std::string_view(mimeType) == "STRING" ? serving.latin1 : serving.utf8);
    },
    [](void* data, wl_proxy*) { static_cast<Serving*>(data)->over = true; }};

constexpr DeviceListener kDeviceListener{
    // The keeper reads no one's offer (its own included): each goes as it comes. The selection
    // events that name it then name an object libwayland knows is gone.
    [](void*, wl_proxy*, wl_proxy* offer) {
      wl_proxy_marshal_flags(offer, DataControl::kDestroyOffer, nullptr,
                             wl_proxy_get_version(offer), WL_MARSHAL_FLAG_DESTROY);
    },
    [](void*, wl_proxy*, wl_proxy*) {},
    [](void* data, wl_proxy*) { static_cast<Serving*>(data)->over = true; },
    [](void*, wl_proxy*, wl_proxy*) {}};

template <class Listener>
void Listen(wl_proxy* proxy, const Listener& listener, Serving& serving) {
  // libwayland takes a listener as an array of function pointers, which the struct is.
  wl_proxy_add_listener(proxy, reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)),
                        &serving);
}

}  // namespace

bool ServeWaylandClipboard(const std::string& text, const std::function<bool()>& owned) {
  const Display display(wl_display_connect(nullptr), &wl_display_disconnect);
  if (!display) return false;
  Globals globals;
  const Proxy registry(reinterpret_cast<wl_proxy*>(wl_display_get_registry(display.get())));
  wl_registry_add_listener(reinterpret_cast<wl_registry*>(registry.get()), &kRegistryListener,
                           &globals);
  if (wl_display_roundtrip(display.get()) < 0 || !globals.seat || !globals.family) return false;

  const DataControl protocol(globals.family);
  Serving serving{text, Utf8ToLatin1(text)};
  const Proxy manager(static_cast<wl_proxy*>(wl_registry_bind(
      reinterpret_cast<wl_registry*>(registry.get()), globals.managerName, &protocol.manager, 1)));
  const Proxy device(wl_proxy_marshal_flags(manager.get(), DataControl::kGetDataDevice,
                                            &protocol.device, 1, 0, nullptr, globals.seat.get()));
  const Proxy source(wl_proxy_marshal_flags(manager.get(), DataControl::kCreateDataSource,
                                            &protocol.source, 1, 0, nullptr));
  if (!device || !source) return false;
  Listen(device.get(), kDeviceListener, serving);
  Listen(source.get(), kSourceListener, serving);
  for (const char* mimeType : kMimeTypes)
    wl_proxy_marshal_flags(source.get(), DataControl::kOffer, nullptr, 1, 0, mimeType);
  wl_proxy_marshal_flags(device.get(), DataControl::kSetSelection, nullptr, 1, 0, source.get());
  // The compositor has handled the request once it answers the round trip; a selection it
  // refused has been cancelled by then.
  if (wl_display_roundtrip(display.get()) < 0 || serving.over || !owned()) return false;
  while (!serving.over && wl_display_dispatch(display.get()) >= 0) {
  }
  return true;
}

}  // namespace tavrel::platform
