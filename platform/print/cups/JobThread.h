// A print job's own thread: its talk with the print server runs there while the window keeps
// painting, until the work is done, its deadline passes or the user closes the window.
#pragma once

#include <QObject>
#include <QThread>

#include <chrono>
#include <functional>

namespace tavrel::platform::print {

// Runs work on one thread for the whole job, so the job's printer, painter and fonts always live
// on the same thread (Qt paints on a printer from any one thread). Needs the application object.
class JobThread {
 public:
  using Clock = std::chrono::steady_clock;
  enum class WaitEnd {
    kDone,      // the work ended before the deadline
    kDeadline,  // the deadline passed first; the work was then cut short
  };

  JobThread();
  ~JobThread();
  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;

  // Runs `work` on the job's thread and returns once it is done, rethrowing what it raised when
  // it ended in time. Meanwhile the calling thread runs the application's events with the busy
  // cursor shown: the windows repaint and follow the window manager, keys are dropped (neither
  // handled now nor queued for later), and a click reaches only a button. When `deadline` passes
  // or the user closes a window first, `interrupt` is called on the calling thread, again every
  // few milliseconds until the work is done: it must make the work's talk with the server fail
  // at once. Returns kDeadline when the deadline came first. Raises Cancelled when the user
  // closed a window, which then closes once the caller's handler is done, and when a wait is
  // already running (a click on Print during a wait starts no second job).
  WaitEnd Wait(const std::function<void()>& work, Clock::time_point deadline,
               const std::function<void()>& interrupt);
  // Quick work, without showing the wait: the calling thread blocks until it is done.
  void Run(const std::function<void()>& work);

 private:
  QThread thread_;
  QObject context_;  // lives on the job's thread; work is posted to it
};

}  // namespace tavrel::platform::print
