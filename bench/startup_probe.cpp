// Starts a program; prints how long it took to map its window (or to exit) and its peak memory.
//
// Usage: startup-probe [--title TITLE] [--timeout SECONDS] [--output FILE] [--settle PID]...
//                      [--settle-env NAME=VALUE] -- PROGRAM [ARGS...]
//
// With --title, the clock runs from just before the program is spawned to the moment the X server
// reports a top-level window with that title mapped; the probe then waits for the program to go
// idle, asks the window to close (WM_DELETE_WINDOW) and waits for the program to end. Without
// --title, the clock runs until the program exits. Either way it prints one line:
//   <milliseconds> <peak resident set in KiB> <milliseconds waited to settle>
// Before the clock starts, the probe waits until the processes named by --settle (the X server,
// the Wine server) and those whose environment holds --settle-env's variable (a Wine prefix's
// services and desktop) have gone quiet, so that the work a previous run left them (a window to
// destroy, a process to clean up) does not fall on this one. The program runs in a process group
// of its own, and the probe returns only once every process of that group has gone.
// The peak is the kernel's high-water mark of the process (wait4's ru_maxrss, the figure GNU time
// prints for %M); programs exec'd along the way (a wrapper script, Wine's loader) share the pid and
// count too.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "startup-probe: %s\n", message.c_str());
  std::exit(1);
}

struct Options {
  std::optional<std::string> title;
  std::vector<pid_t> settle;
  std::string settleEnv;
  double timeoutMs = 60'000;
  std::string output = "/dev/null";
  std::vector<char*> command;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) Fail("missing value after " + arg);
    if (arg == "--title")
      options.title = argv[++i];
    else if (arg == "--timeout")
      options.timeoutMs = std::atof(argv[++i]) * 1000;
    else if (arg == "--output")
      options.output = argv[++i];
    else if (arg == "--settle")
      options.settle.push_back(std::atoi(argv[++i]));
    else if (arg == "--settle-env")
      options.settleEnv = argv[++i];
    else
      Fail("unknown option " + arg);
  }
  for (; i < argc; ++i) options.command.push_back(argv[i]);
  if (options.command.empty()) Fail("no program given");
  options.command.push_back(nullptr);
  return options;
}

// The child's output goes to a file so that a chatty program costs no terminal time.
pid_t Spawn(const Options& options) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // A group of its own, so that the probe can tell when everything the program started is gone.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, options.command[0], &actions, &attributes,
                                 options.command.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) Fail(std::string("cannot start ") + options.command[0] + ": " + strerror(error));
  return pid;
}

struct Ended {
  int status = 0;
  long maxRssKiB = 0;
};

std::optional<Ended> Reap(pid_t pid, bool block) {
  int status = 0;
  rusage usage{};
  const pid_t done = wait4(pid, &status, block ? 0 : WNOHANG, &usage);
  if (done != pid) return std::nullopt;
  return Ended{status, usage.ru_maxrss};
}

// CPU time, in nanoseconds, used so far by all threads of a process (its schedstat counts only its
// first thread: Qt's X connection and Wine's server calls run on others).
long long ProcessCpuNs(pid_t pid) {
  long long total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  if (const std::unique_ptr<DIR, int (*)(DIR*)> dir{opendir(tasks.c_str()), closedir}) {
    while (const dirent* entry = readdir(dir.get())) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
      long long ns = 0;
      if (schedstat >> ns) total += ns;
    }
  }
  return total;
}

// CPU time, in nanoseconds, used so far by some processes and everything they started.
long long TreeCpuNs(const std::vector<pid_t>& roots) {
  std::map<pid_t, std::vector<pid_t>> children;
  if (const std::unique_ptr<DIR, int (*)(DIR*)> proc{opendir("/proc"), closedir}) {
    while (const dirent* entry = readdir(proc.get())) {
      const pid_t pid = std::atoi(entry->d_name);
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // The command name in parentheses may hold spaces; the parent pid follows the state.
      const auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 1));
      char state = 0;
      pid_t parent = 0;
      rest >> state >> parent;
      children[parent].push_back(pid);
    }
  }
  long long total = 0;
  std::vector<pid_t> pending = roots;
  std::set<pid_t> seen;
  while (!pending.empty()) {
    const pid_t pid = pending.back();
    pending.pop_back();
    // The probe itself may be among the roots' descendants; its own polling is not their work.
    if (!seen.insert(pid).second || pid == getpid()) continue;
    total += ProcessCpuNs(pid);
    for (pid_t child : children[pid]) pending.push_back(child);
  }
  return total;
}

// The processes whose environment holds `entry` ("NAME=VALUE"), read from /proc.
std::vector<pid_t> ProcessesWithEnvironment(const std::string& entry) {
  std::vector<pid_t> found;
  if (entry.empty()) return found;
  if (const std::unique_ptr<DIR, int (*)(DIR*)> proc{opendir("/proc"), closedir}) {
    while (const dirent* item = readdir(proc.get())) {
      const pid_t pid = std::atoi(item->d_name);
      if (pid <= 0 || pid == getpid()) continue;
      std::ifstream environment("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
      std::string variable;
      while (std::getline(environment, variable, '\0')) {
        if (variable == entry) {
          found.push_back(pid);
          break;
        }
      }
    }
  }
  return found;
}

// Waits until the given processes, and what they started, have together used less than 1 ms of
// CPU in the last 100 ms; gives up after `limitMs`. Returns how long it waited.
double Settle(const std::vector<pid_t>& named, const std::string& environmentEntry,
              double limitMs) {
  const double begin = NowMs();
  if (named.empty() && environmentEntry.empty()) return 0;
  std::vector<pid_t> pids = named;
  for (const pid_t pid : ProcessesWithEnvironment(environmentEntry)) pids.push_back(pid);
  const auto cpu = [&pids] { return TreeCpuNs(pids); };
  constexpr double kStepMs = 10;
  constexpr std::size_t kWindowSteps = 10;
  constexpr long long kQuietNs = 1'000'000;
  std::vector<long long> samples{cpu()};
  while (NowMs() - begin < limitMs) {
    poll(nullptr, 0, static_cast<int>(kStepMs));
    samples.push_back(cpu());
    if (samples.size() > kWindowSteps &&
        samples.back() - samples[samples.size() - 1 - kWindowSteps] < kQuietNs)
      return NowMs() - begin;
  }
  std::fprintf(stderr, "startup-probe: the servers did not go quiet within %.0f ms\n", limitMs);
  return NowMs() - begin;
}

// Waits until no process of the program's group is left (a helper it started, a loader still
// exiting); gives up after `limitMs` and says so.
void WaitForGroup(pid_t group, double limitMs) {
  const double deadline = NowMs() + limitMs;
  while (kill(-group, 0) == 0) {
    if (NowMs() > deadline) {
      std::fprintf(stderr, "startup-probe: the program left processes behind\n");
      return;
    }
    poll(nullptr, 0, 5);
  }
}

// Waits until the program has finished the work that follows mapping (the first paint, fonts):
// less than 5 ms of CPU in the last 200 ms. A blinking caret costs far less than that.
void WaitForIdle(pid_t pid, double deadline) {
  constexpr double kStepMs = 25;
  constexpr int kWindowSteps = 8;
  constexpr long long kQuietNs = 5'000'000;
  std::vector<long long> samples{TreeCpuNs({pid})};
  while (NowMs() < deadline) {
    poll(nullptr, 0, static_cast<int>(kStepMs));
    samples.push_back(TreeCpuNs({pid}));
    if (samples.size() > kWindowSteps &&
        samples.back() - samples[samples.size() - 1 - kWindowSteps] < kQuietNs)
      return;
  }
}

class XConnection {
 public:
  XConnection() : connection_(xcb_connect(nullptr, &screen_)) {
    if (xcb_connection_has_error(connection_)) Fail("cannot open the X display");
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screen_; ++i) xcb_screen_next(&it);
    root_ = it.data->root;
    netWmName_ = Atom("_NET_WM_NAME");
    utf8String_ = Atom("UTF8_STRING");
    wmProtocols_ = Atom("WM_PROTOCOLS");
    wmDeleteWindow_ = Atom("WM_DELETE_WINDOW");
  }
  ~XConnection() { xcb_disconnect(connection_); }
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  // Without a window manager, top-level windows are the root's children, so their mapping is
  // reported to whoever watches the root's substructure.
  void WatchTopLevelWindows() {
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    Sync();
  }

  void WatchProperties(xcb_window_t window) {
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
  }

  // The title as UTF-8: the EWMH name, else the ICCCM one.
  std::string Title(xcb_window_t window) {
    std::string title = Property(window, netWmName_, utf8String_);
    if (title.empty()) title = Property(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
    return title;
  }

  bool IsNameProperty(xcb_atom_t atom) const {
    return atom == netWmName_ || atom == XCB_ATOM_WM_NAME;
  }

  void RequestClose(xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = wmProtocols_;
    event.data.data32[0] = wmDeleteWindow_;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
  }

  // The next event, or null when none came within the time-out.
  std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> NextEvent(int timeoutMs) {
    xcb_generic_event_t* event = xcb_poll_for_event(connection_);
    if (!event) {
      pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
      poll(&fd, 1, timeoutMs);
      event = xcb_poll_for_event(connection_);
    }
    if (xcb_connection_has_error(connection_)) Fail("lost the X display");
    return {event, &std::free};
  }

  xcb_window_t Root() const { return root_; }

 private:
  xcb_atom_t Atom(const char* name) {
    auto cookie = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply{
        xcb_intern_atom_reply(connection_, cookie, nullptr), &std::free};
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    auto cookie = xcb_get_property(connection_, 0, window, property, type, 0, 1024);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply{
        xcb_get_property_reply(connection_, cookie, nullptr), &std::free};
    if (!reply || reply->format != 8) return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            static_cast<size_t>(xcb_get_property_value_length(reply.get()))};
  }

  void Sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  int screen_ = 0;
  xcb_connection_t* connection_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_atom_t netWmName_ = XCB_ATOM_NONE;
  xcb_atom_t utf8String_ = XCB_ATOM_NONE;
  xcb_atom_t wmProtocols_ = XCB_ATOM_NONE;
  xcb_atom_t wmDeleteWindow_ = XCB_ATOM_NONE;
};

void Report(double elapsedMs, const Ended& ended, double settledMs) {
  std::printf("%.3f %ld %.1f\n", elapsedMs, ended.maxRssKiB, settledMs);
  if (!WIFEXITED(ended.status) || WEXITSTATUS(ended.status) != 0)
    std::fprintf(stderr, "startup-probe: the program ended with status %#x\n", ended.status);
}

int TimeToExit(const Options& options) {
  const double settled = Settle(options.settle, options.settleEnv, 10'000);
  const double start = NowMs();
  const pid_t pid = Spawn(options);
  const auto ended = Reap(pid, true);
  const double elapsed = NowMs() - start;
  if (!ended) Fail("lost the program");
  WaitForGroup(pid, 10'000);
  Report(elapsed, *ended, settled);
  return WIFEXITED(ended->status) && WEXITSTATUS(ended->status) == 0 ? 0 : 1;
}

int TimeToWindow(const Options& options) {
  XConnection x;
  x.WatchTopLevelWindows();
  const double settled = Settle(options.settle, options.settleEnv, 10'000);
  const double start = NowMs();
  const pid_t pid = Spawn(options);
  const double deadline = start + options.timeoutMs;

  std::map<xcb_window_t, double> mappedAt;  // mapped windows whose title did not match yet
  std::optional<xcb_window_t> window;
  double shownMs = 0;
  while (!window) {
    if (NowMs() > deadline) {
      kill(pid, SIGKILL);
      Reap(pid, true);
      Fail("no window titled \"" + *options.title + "\" appeared in time");
    }
    if (const auto ended = Reap(pid, false)) Fail("the program ended before showing its window");
    const auto event = x.NextEvent(50);
    if (!event) continue;
    const double at = NowMs();
    const int type = event->response_type & 0x7f;
    if (type == XCB_MAP_NOTIFY) {
      const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
      if (map->event != x.Root() || map->override_redirect) continue;
      if (x.Title(map->window) == *options.title) {
        window = map->window;
        shownMs = at - start;
      } else {
        // The title may come after the mapping; watch for it.
        mappedAt[map->window] = at;
        x.WatchProperties(map->window);
      }
    } else if (type == XCB_PROPERTY_NOTIFY) {
      const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
      const auto found = mappedAt.find(change->window);
      if (found != mappedAt.end() && x.IsNameProperty(change->atom) &&
          x.Title(change->window) == *options.title) {
        window = change->window;
        shownMs = found->second - start;
      }
    }
  }

  WaitForIdle(pid, NowMs() + 10'000);
  x.RequestClose(*window);
  const double closeDeadline = NowMs() + 20'000;
  std::optional<Ended> ended;
  while (!(ended = Reap(pid, false))) {
    if (NowMs() > closeDeadline) {
      kill(pid, SIGKILL);
      ended = Reap(pid, true);
      std::fprintf(stderr, "startup-probe: the program did not close its window; killed it\n");
      break;
    }
    poll(nullptr, 0, 10);
  }
  if (!ended) Fail("lost the program");
  WaitForGroup(pid, 10'000);
  Report(shownMs, *ended, settled);
  return WIFEXITED(ended->status) && WEXITSTATUS(ended->status) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  return options.title ? TimeToWindow(options) : TimeToExit(options);
}
