// Starting Qt for the window: where no platform plugin can start, the program's own message and
// status instead of Qt's abort.
#include "platform/forms/qt/QtStart.h"

#include "platform/base/Text.h"
#include "platform/base/qt/QtText.h"

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QLatin1Char>
#include <QMessageLogContext>  // and the message handler
#include <QString>
#include <QStringList>

#include <unistd.h>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace tavrel::platform {
namespace {

// A message Qt gave while starting, held until it is known whether Qt started.
struct HeldMessage {
  QtMsgType type;
  QByteArray file;
  int line;
  QByteArray function;
  QByteArray category;
  QString text;
};

// While the QApplication is being made, the messages Qt gives are held here. Qt may log from the
// threads it starts, hence the lock; one that logs after the start is passed on as before.
std::mutex gLock;
bool gHolding = false;
std::vector<HeldMessage> gHeld;
QtMessageHandler gPrevious = nullptr;
std::string gPlatforms;

void WriteToStandardError(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// What the program says when Qt cannot start: its own line saying `why`, then each line Qt gave,
// escaped.
std::string CannotStartText(const std::string& why, const std::vector<QString>& qtSaid) {
  std::string text = "tavrel: the window cannot be shown: " + why + "\n";
  for (const QString& said : qtSaid)
    for (const QString& line : said.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      text += "tavrel: Qt: " + EscapeControls(FromQt(line)) + "\n";
  text += "tavrel: the machine code needs no window: tavrel --code\n";
  return text;
}

const char* OrNull(const QByteArray& bytes) {
  return bytes.isNull() ? nullptr : bytes.constData();
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  std::unique_lock guard(gLock);
  if (!gHolding) {
    guard.unlock();
    gPrevious(type, context, text);
    return;
  }
  if (type != QtFatalMsg) {
    gHeld.push_back({type, context.file, context.line, context.function, context.category, text});
    return;
  }
  std::vector<QString> said;
  for (const HeldMessage& message : gHeld) said.push_back(message.text);
  said.push_back(text);
  std::string why = "Qt's platform plugin for the display ";
  if (!gPlatforms.empty()) why += "(" + EscapeControls(gPlatforms) + ") ";
  WriteToStandardError(CannotStartText(why + "is missing or cannot be loaded", said));
  // Qt gives up inside the QApplication's constructor, half built: nothing of it can be torn
  // down, so the process ends here, running no destructor and no exit handler.
  std::_Exit(1);
}

}  // namespace

std::unique_ptr<QApplication> StartQApplication(int& argc, char** argv,
                                                const std::string& platforms) {
  {
    std::lock_guard guard(gLock);
    gPlatforms = platforms;
    gHolding = true;
  }
  gPrevious = qInstallMessageHandler(HoldMessage);
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(gPrevious);
  std::vector<HeldMessage> held;
  {
    std::lock_guard guard(gLock);
    gHolding = false;
    held.swap(gHeld);
  }
  // A platform can start with no screen at all (linuxfb without a framebuffer): there is nowhere
  // to show the window, and a window without a screen crashes Qt's widgets, so this is a platform
  // that cannot start. The application is not torn down: nothing of it has been used.
  if (!QGuiApplication::primaryScreen()) {
    std::vector<QString> said;
    for (const HeldMessage& message : held) said.push_back(message.text);
    WriteToStandardError(CannotStartText(
        "Qt's platform (" + EscapeControls(FromQt(QGuiApplication::platformName())) +
            ") has no screen to show it on",
        said));
    std::_Exit(1);
  }
  // Qt started: what it said on the way goes where it would have gone.
  for (const HeldMessage& message : held) {
    const QMessageLogContext context(OrNull(message.file), message.line, OrNull(message.function),
                                     OrNull(message.category));
    gPrevious(message.type, context, message.text);
  }
  return application;
}

}  // namespace tavrel::platform
