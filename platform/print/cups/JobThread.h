// A print job's own thread: its talk with the print server runs there while the window keeps
// painting, and the user's input to the program is dropped until it is done.
#pragma once

#include <QObject>
#include <QThread>

#include <functional>

namespace tavrel::platform::print {

// Runs work on one thread for the whole job, so the job's printer, painter and fonts always live
// on the same thread (Qt paints on a printer from any one thread). Needs the application object.
class JobThread {
 public:
  JobThread();
  ~JobThread();
  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;

  // Runs `work` on the job's thread and returns once it is done, rethrowing what it raised.
  // Meanwhile the calling thread runs the application's events with the busy cursor shown: the
  // windows repaint and follow the window manager, while clicks, keys and close requests are
  // dropped (neither handled now nor queued for later), so no second job starts from them.
  void Wait(const std::function<void()>& work);
  // The same for quick work, without showing the wait: the calling thread blocks until it is
  // done.
  void Run(const std::function<void()>& work);

 private:
  QThread thread_;
  QObject context_;  // lives on the job's thread; work is posted to it
};

}  // namespace tavrel::platform::print
