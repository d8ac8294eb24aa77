// The clipboard keeper: a process of the program's own, with no window and no terminal, that
// serves the window's copied text as the display's clipboard after the window has closed.
#include "platform/forms/qt/ClipboardKeeper.h"

#include "platform/base/Text.h"
#include "platform/forms/qt/WaylandClipboard.h"
#include "platform/forms/qt/X11Clipboard.h"
#include "platform/module/ModuleInfo.h"
#include "platform/os/linux/BoundedRead.h"
#include "platform/os/linux/UniqueFd.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

extern char** environ;

namespace tavrel::platform {
namespace {

// The most text a keeper takes: far more than the edit box holds, and within one X request
// even without the big-requests extension, so every X answer goes in one piece.
constexpr std::size_t kMaxText = 192 * 1024;
// How long the window waits for the keeper to own the clipboard; on a busy machine a start
// takes seconds.
constexpr int kKeeperStartMs = 20000;
constexpr char kReady = 'k';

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

// The keeper is started as /proc/self/exe, which ps, top and pkill would show as "exe": it takes
// the name the window gave it as its first argument, the window's own. (The program file's name
// would not do: once an upgrade has replaced the file, the kernel names it "tavrel (deleted)".)
void TakeProgramName() {
  ::prctl(PR_SET_NAME, program_invocation_short_name);  // the kernel keeps the first 15 bytes
}

}  // namespace

UniqueFd OpenOwnModule() {
  Dl_info own{};
  if (::dladdr(reinterpret_cast<const void*>(&OpenOwnModule), &own) == 0 || !own.dli_fname)
    return UniqueFd();
  return UniqueFd(::open(own.dli_fname, O_RDONLY | O_CLOEXEC));
}

bool StartClipboardKeeper(const char* keeperOption, const UniqueFd& module,
                          ClipboardDisplay display, const std::string& text) {
  if (text.empty() || text.size() > kMaxText || !module) return false;
  // Re-run rather than forked: Qt's threads make a fork unsafe, and the program links no X
  // library of its own, so the keeper reaches xcb through the window module, this very file,
  // handed over. The keeper is the running program's own file, which /proc/self/exe names
  // whatever has happened to its path since; it is run only when no one but root or the user
  // could have written it.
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
  // (A descriptor given its own number loses its close-on-exec flag all the same.)
  posix_spawn_file_actions_adddup2(&spawn.actions, module.get(), kKeeperModuleDescriptor);
  posix_spawn_file_actions_addclosefrom_np(&spawn.actions, kKeeperModuleDescriptor + 1);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&spawn.attributes, &none);
  posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  std::array<char, 16> name{};
  ::prctl(PR_GET_NAME, name.data());
  std::string option = keeperOption;
  char* const argv[] = {name.data(), option.data(), nullptr};
  pid_t keeper = 0;
  if (::posix_spawn(&keeper, kSelf, &spawn.actions, &spawn.attributes, argv, environ) != 0)
    return false;
  theirs = UniqueFd();

  // The kind of display and the text go over the socket, never on a command line anyone may
  // read.
  const std::string message = static_cast<char>(display) + text;
  bool ready = false;
  std::size_t sent = 0;
  while (sent < message.size()) {
    const ssize_t n =
        ::send(ours.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  if (sent == message.size() && ::shutdown(ours.get(), SHUT_WR) == 0) {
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

bool RunClipboardKeeper() {
  TakeProgramName();
  // The window is on the other end of standard input; once it has its answer, standard input
  // is /dev/null like the other two.
  UniqueFd window(::fcntl(0, F_DUPFD_CLOEXEC, 3));
  if (!window) return false;
  if (const UniqueFd null(::open("/dev/null", O_RDONLY | O_CLOEXEC)); null) ::dup2(null.get(), 0);
  // The kind of display, one byte, then the text.
  const ReadResult message = ReadAll(window, 1 + kMaxText);
  if (message.error || !message.whole || message.bytes.size() < 2) return false;
  const auto display = static_cast<ClipboardDisplay>(message.bytes.front());
  const std::string text = ValidUtf8(message.bytes.substr(1));
  // A display that closes ends the keeper through its connection, not a signal.
  ::signal(SIGPIPE, SIG_IGN);
  const auto owned = [&window] {
    // A keeper holds no folder busy (once connected: the display's authority file may be named
    // relative to the folder it was started in).
    if (::chdir("/") != 0 || ::send(window.get(), &kReady, 1, MSG_NOSIGNAL) != 1) return false;
    window = UniqueFd();
    return true;
  };
  switch (display) {
    case ClipboardDisplay::X11:
      return ServeX11Clipboard(text, owned);
    case ClipboardDisplay::Wayland:
      return ServeWaylandClipboard(text, owned);
  }
  return false;
}

}  // namespace tavrel::platform
