// A print job's own thread, and the waiting that keeps the window painting meanwhile.
#include "platform/print/cups/JobThread.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>

#include <exception>

namespace tavrel::platform::print {
namespace {

// Drops the user's input to every window of the program while it exists.
class InputDropper final : public QObject {
 public:
  InputDropper() { QCoreApplication::instance()->installEventFilter(this); }
  ~InputDropper() override { QCoreApplication::instance()->removeEventFilter(this); }
  InputDropper(const InputDropper&) = delete;
  InputDropper& operator=(const InputDropper&) = delete;

  bool eventFilter(QObject* /*target*/, QEvent* event) override {
    // A window closed now would take the handler that waits with it.
    if (event->type() == QEvent::Close) {
      event->ignore();
      return true;
    }
    // Keyboard shortcuts (a button's mnemonic) reach their target as an event of their own.
    return event->isInputEvent() || event->type() == QEvent::Shortcut;
  }
};

// The busy cursor over every window of the program while it exists.
class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// `work` as the job's thread runs it: what it raises is kept in `failure` for the caller.
std::function<void()> Guarded(const std::function<void()>& work, std::exception_ptr& failure) {
  return [&work, &failure] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  };
}

}  // namespace

JobThread::JobThread() {
  thread_.setObjectName("print job");
  context_.moveToThread(&thread_);
  thread_.start();
}

JobThread::~JobThread() {
  thread_.quit();
  thread_.wait();
}

void JobThread::Wait(const std::function<void()>& work) {
  std::exception_ptr failure;
  QEventLoop loop;
  QMetaObject::invokeMethod(
      &context_,
      [run = Guarded(work, failure), &loop] {
        run();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  {
    const InputDropper dropper;
    const BusyCursor busy;
    loop.exec();
    // Input that came in just before the work ended is dropped too, not handled afterwards.
    QCoreApplication::processEvents();
  }
  if (failure) std::rethrow_exception(failure);
}

void JobThread::Run(const std::function<void()>& work) {
  std::exception_ptr failure;
  QMetaObject::invokeMethod(&context_, Guarded(work, failure), Qt::BlockingQueuedConnection);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tavrel::platform::print
