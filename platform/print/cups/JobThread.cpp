// A print job's own thread, and the waiting that keeps the window painting meanwhile.
#include "platform/print/cups/JobThread.h"

#include "platform/base/Error.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <exception>
#include <utility>

namespace tavrel::platform::print {
namespace {

// Whether a wait runs now; waits happen on the application's thread only.
bool gWaiting = false;

// While it exists: drops keys and every click but one on a button, and turns a request to close
// a window of the program into a call of `closing` with the window, which stays open for now.
class InputDropper final : public QObject {
 public:
  explicit InputDropper(std::function<void(QObject*)> closing) : closing_(std::move(closing)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~InputDropper() override { QCoreApplication::instance()->removeEventFilter(this); }
  InputDropper(const InputDropper&) = delete;
  InputDropper& operator=(const InputDropper&) = delete;

  bool eventFilter(QObject* target, QEvent* event) override {
    // A window closed now would take the handler that waits with it: the wait ends first.
    if (event->type() == QEvent::Close) {
      event->ignore();
      closing_(target);
      return true;
    }
    // Salir and Exit stay usable; a click on Print starts no second job (Wait refuses it). The
    // window system's click comes to the native window first, which hands it to the widget.
    const bool mouse = event->type() == QEvent::MouseButtonPress ||
                       event->type() == QEvent::MouseButtonRelease ||
                       event->type() == QEvent::MouseMove;
    if (mouse && (qobject_cast<QWindow*>(target) || qobject_cast<QAbstractButton*>(target)))
      return false;
    // Keyboard shortcuts (a button's mnemonic) reach their target as an event of their own.
    return event->isInputEvent() || event->type() == QEvent::Shortcut;
  }

 private:
  std::function<void(QObject*)> closing_;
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

// Closes the window a close request was meant for, once the events now queued are handled.
void CloseLater(QObject* target) {
  QWidget* widget = qobject_cast<QWidget*>(target);
  // The window system's request comes to the widget's native window first.
  if (auto* window = qobject_cast<QWindow*>(target)) {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->windowHandle() == window) widget = top;
  }
  if (widget)
    QMetaObject::invokeMethod(widget, &QWidget::close, Qt::QueuedConnection);
  else if (auto* window = qobject_cast<QWindow*>(target))
    QMetaObject::invokeMethod(window, &QWindow::close, Qt::QueuedConnection);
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

JobThread::WaitEnd JobThread::Wait(const std::function<void()>& work, Clock::time_point deadline,
                                   const std::function<void()>& interrupt) {
  if (gWaiting) throw Cancelled();
  gWaiting = true;
  struct Clear {
    ~Clear() { gWaiting = false; }
  } clear;

  std::exception_ptr failure;
  bool done = false;
  bool late = false;
  QPointer<QObject> closed;
  QEventLoop loop;
  QTimer cutter;  // repeats the interrupt until the work is done
  cutter.setInterval(20);
  QObject::connect(&cutter, &QTimer::timeout, interrupt);
  const auto cut = [&] {
    if (done || cutter.isActive()) return;
    interrupt();
    cutter.start();
  };
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (done) return;
    late = true;
    cut();
  });

  QMetaObject::invokeMethod(
      &context_,
      [run = Guarded(work, failure), &loop, &done] {
        run();
        QMetaObject::invokeMethod(
            &loop,
            [&loop, &done] {
              done = true;
              loop.quit();
            },
            Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  {
    const InputDropper dropper([&](QObject* target) {
      if (!closed) closed = target;
      cut();
    });
    const BusyCursor busy;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    timer.start(
        std::chrono::milliseconds(std::max<std::chrono::milliseconds::rep>(0, left.count())));
    loop.exec();
    cutter.stop();
    timer.stop();
    // Input that came in just before the work ended is dropped too, not handled afterwards.
    QCoreApplication::processEvents();
  }
  if (closed) {
    CloseLater(closed);
    throw Cancelled();
  }
  if (late) return WaitEnd::kDeadline;
  if (failure) std::rethrow_exception(failure);
  return WaitEnd::kDone;
}

void JobThread::Run(const std::function<void()>& work) {
  std::exception_ptr failure;
  QMetaObject::invokeMethod(&context_, Guarded(work, failure), Qt::BlockingQueuedConnection);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tavrel::platform::print
