// The clipboard keeper: a process of the program's own, with no window and no terminal, that
// serves the window's copied text as the X clipboard after the window has closed.
#include "platform/forms/qt/ClipboardKeeper.h"

#include "platform/base/Text.h"
#include "platform/os/linux/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern char** environ;

namespace tavrel::platform {
namespace {

// The most text a keeper takes: far more than the edit box holds, and within one X request
// even without the big-requests extension, so every answer goes in one piece.
constexpr std::size_t kMaxText = 192 * 1024;
// How long the window waits for the keeper to own the clipboard; on a busy machine a start
// takes seconds.
constexpr int kKeeperStartMs = 20000;
constexpr char kReady = 'k';

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeReply>;
using XcbConnection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

XcbConnection Connect(int* screen = nullptr) {
  XcbConnection connection(xcb_connect(nullptr, screen), &xcb_disconnect);
  if (xcb_connection_has_error(connection.get())) connection.reset();
  return connection;
}

// The atom named `name`; XCB_ATOM_NONE when it does not exist yet and `onlyIfExists` is set.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name, bool onlyIfExists = false) {
  const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, onlyIfExists, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t SelectionOwner(xcb_connection_t* connection, xcb_atom_t selection) {
  const XcbReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, selection), nullptr));
  return reply ? reply->owner : XCB_NONE;
}

// The text as ISO 8859-1, the STRING target's encoding; a character it lacks becomes "?".
std::string Latin1(const std::string& utf8) {
  std::string latin1;
  const std::u16string utf16 = Utf8ToUtf16(utf8);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    latin1 += unit <= 0xFF ? static_cast<char>(unit) : '?';
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size()) ++i;  // one "?" for a pair
  }
  return latin1;
}

// The owner's side of the X selection protocol for one text: answers requests for the text as
// UTF8_STRING, STRING or TEXT, and for the targets it has.
class SelectionServer {
 public:
  SelectionServer(xcb_connection_t* connection, xcb_window_t window, const std::string& text)
      : connection_(connection), window_(window), utf8_(text), latin1_(Latin1(text)) {
    clipboard_ = Atom(connection, "CLIPBOARD");
    targets_ = Atom(connection, "TARGETS");
    timestamp_ = Atom(connection, "TIMESTAMP");
    utf8String_ = Atom(connection, "UTF8_STRING");
    textTarget_ = Atom(connection, "TEXT");
    // Every answer is one ChangeProperty request: its header takes 24 bytes.
    maxBytes_ = std::size_t{xcb_get_maximum_request_length(connection)} * 4 - 24;
  }

  // Takes the clipboard; false when the display gave it to no one or to another client.
  bool Own() {
    if (clipboard_ == XCB_ATOM_NONE || targets_ == XCB_ATOM_NONE) return false;
    since_ = ServerTime();
    if (since_ == XCB_CURRENT_TIME) return false;
    xcb_set_selection_owner(connection_, window_, clipboard_, since_);
    return SelectionOwner(connection_, clipboard_) == window_;
  }

  // Serves until another client takes the clipboard or the display connection ends.
  void Serve() {
    while (const XcbReply<xcb_generic_event_t> event{xcb_wait_for_event(connection_)}) {
      switch (event->response_type & 0x7F) {
        case XCB_SELECTION_CLEAR:
          if (reinterpret_cast<xcb_selection_clear_event_t*>(event.get())->selection == clipboard_)
            return;
          break;
        case XCB_SELECTION_REQUEST:
          Answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()));
          break;
      }
    }
  }

 private:
  // The server's time now: a selection is owned from a real time, which the server gives in the
  // notice of a change to a property (an empty append to the window's own).
  xcb_timestamp_t ServerTime() {
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection_);
    while (const XcbReply<xcb_generic_event_t> event{xcb_wait_for_event(connection_)}) {
      if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY)
        return reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
    }
    return XCB_CURRENT_TIME;
  }

  // Puts the requested form of the text on the requestor's property; false when there is none.
  bool Store(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target) {
    const auto put = [&](xcb_atom_t type, uint8_t format, std::size_t count, const void* data) {
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, type, format,
                          static_cast<uint32_t>(count), data);
    };
    if (target == targets_) {
      const xcb_atom_t offered[] = {targets_, timestamp_, utf8String_, XCB_ATOM_STRING,
                                    textTarget_};
      put(XCB_ATOM_ATOM, 32, std::size(offered), offered);
      return true;
    }
    if (target == timestamp_) {
      put(XCB_ATOM_INTEGER, 32, 1, &since_);
      return true;
    }
    // TEXT lets the owner choose the encoding: UTF-8, the one that loses nothing.
    const bool utf8 = target == utf8String_ || target == textTarget_;
    const std::string& bytes = utf8 ? utf8_ : latin1_;
    if ((!utf8 && target != XCB_ATOM_STRING) || bytes.size() > maxBytes_) return false;
    put(utf8 ? utf8String_ : xcb_atom_t{XCB_ATOM_STRING}, 8, bytes.size(), bytes.data());
    return true;
  }

  void Answer(const xcb_selection_request_event_t& request) {
    // A client from before the current conventions names no property: it means the target's.
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    // A request timed before the keeper took the clipboard was meant for an earlier owner. (The
    // server's clock is 32 bits of milliseconds and wraps, so times compare by their difference.)
    const bool current =
        request.time == XCB_CURRENT_TIME || static_cast<int32_t>(request.time - since_) >= 0;
    const bool stored = request.selection == clipboard_ && current &&
                        Store(request.requestor, property, request.target);
    xcb_selection_notify_event_t notice{};
    notice.response_type = XCB_SELECTION_NOTIFY;
    notice.time = request.time;
    notice.requestor = request.requestor;
    notice.selection = request.selection;
    notice.target = request.target;
    notice.property = stored ? property : XCB_NONE;
    xcb_send_event(connection_, false, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notice));
    xcb_flush(connection_);
  }

  xcb_connection_t* connection_;
  xcb_window_t window_;
  std::string utf8_;
  std::string latin1_;
  xcb_atom_t clipboard_, targets_, timestamp_, utf8String_, textTarget_;
  std::size_t maxBytes_;
  xcb_timestamp_t since_ = XCB_CURRENT_TIME;
};

// posix_spawn's settings, released when dropped.
struct SpawnSettings {
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// Whether `file` could only have been written by root or the user running the program.
bool Trusted(const char* file) {
  struct stat status {};
  return ::stat(file, &status) == 0 && S_ISREG(status.st_mode) &&
         (status.st_uid == 0 || status.st_uid == ::geteuid()) &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool ClipboardManagerRuns() {
  const XcbConnection connection = Connect();
  if (!connection) return false;
  const xcb_atom_t manager = Atom(connection.get(), "CLIPBOARD_MANAGER", true);
  return manager != XCB_ATOM_NONE && SelectionOwner(connection.get(), manager) != XCB_NONE;
}

bool StartClipboardKeeper(const char* keeperOption, const std::string& text) {
  if (text.empty() || text.size() > kMaxText) return false;
  // Re-run rather than forked: Qt's threads make a fork unsafe, and the program links no X
  // library of its own, so the keeper reaches xcb through the window module, loaded as ever.
  // The keeper is the running program's own file, which /proc/self/exe names whatever has
  // happened to its path since; it is run only when no one but root or the user could have
  // written it.
  constexpr char kSelf[] = "/proc/self/exe";
  if (!Trusted(kSelf)) return false;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  const UniqueFd ours(ends[0]);
  UniqueFd theirs(ends[1]);

  // Its own session, no terminal, and nothing of ours open but the socket it reads the text
  // from: the shell that started the window gets its prompt back, and the keeper holds neither
  // a terminal nor a pipe of the shell's open.
  SpawnSettings spawn;
  posix_spawn_file_actions_adddup2(&spawn.actions, theirs.get(), 0);
  posix_spawn_file_actions_addopen(&spawn.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&spawn.actions, 1, 2);
  posix_spawn_file_actions_addclosefrom_np(&spawn.actions, 3);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&spawn.attributes, &none);
  posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  std::string name = "tavrel";
  std::string option = keeperOption;
  char* const argv[] = {name.data(), option.data(), nullptr};
  pid_t keeper = 0;
  if (::posix_spawn(&keeper, kSelf, &spawn.actions, &spawn.attributes, argv, environ) != 0)
    return false;
  theirs = UniqueFd();

  // The text goes over the socket, never on a command line anyone may read.
  bool ready = false;
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::send(ours.get(), text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  if (sent == text.size() && ::shutdown(ours.get(), SHUT_WR) == 0) {
    pollfd answer{ours.get(), POLLIN, 0};
    char byte = 0;
    ready = ::poll(&answer, 1, kKeeperStartMs) == 1 && ::recv(ours.get(), &byte, 1, 0) == 1 &&
            byte == kReady;
  }
  if (!ready) {
    // A keeper that did not take the clipboard in time must not take it later.
    ::kill(keeper, SIGKILL);
    ::waitpid(keeper, nullptr, 0);
  }
  return ready;
}

bool ServeClipboardText() {
  // The window is on the other end of standard input; once it has its answer, standard input
  // is /dev/null like the other two.
  UniqueFd window(::fcntl(0, F_DUPFD_CLOEXEC, 3));
  if (!window) return false;
  if (const UniqueFd null(::open("/dev/null", O_RDONLY | O_CLOEXEC)); null) ::dup2(null.get(), 0);
  const ReadResult text = ReadAll(window, kMaxText);
  if (text.error || !text.whole || text.bytes.empty()) return false;
  // A display that closes ends the keeper through its connection, not a signal.
  ::signal(SIGPIPE, SIG_IGN);
  int screenNumber = 0;
  const XcbConnection connection = Connect(&screenNumber);
  if (!connection) return false;
  // A keeper holds no folder busy (once connected: the display's authority file may be named
  // relative to the folder it was started in).
  if (::chdir("/") != 0) return false;
  xcb_connection_t* c = connection.get();
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (; screens.rem && screenNumber > 0; --screenNumber) xcb_screen_next(&screens);
  if (!screens.rem) return false;
  // An input-only window that is never mapped: the selection's owner has to be a window.
  const xcb_window_t owner = xcb_generate_id(c);
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, screens.data->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  SelectionServer server(c, owner, ValidUtf8(text.bytes));
  if (!server.Own()) return false;
  if (::send(window.get(), &kReady, 1, MSG_NOSIGNAL) != 1) return false;
  window = UniqueFd();
  server.Serve();
  return true;
}

}  // namespace tavrel::platform
