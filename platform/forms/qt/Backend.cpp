// The form framework's Qt 6 Widgets backend: the Linux program's window module. Its controls are
// in ControlPeers, its form in FormPeer, what screen readers get in Accessibility; here Qt's start
// and end, the message loop, the error box, the browser and the clipboard kept after the end.
#include "platform/base/qt/QtText.h"
#include "platform/forms/Backend.h"
#include "platform/forms/WindowModule.h"
#include "platform/forms/qt/Accessibility.h"
#include "platform/forms/qt/ClipboardKeeper.h"
#include "platform/forms/qt/FormPeer.h"
#include "platform/forms/qt/LeakCheck.h"
#include "platform/forms/qt/QtStart.h"
#include "platform/forms/qt/X11Clipboard.h"
#include "platform/module/ModuleInfo.h"
#include "platform/os/linux/Display.h"
#include "platform/os/linux/UniqueFd.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageLogContext>  // and the message handler
#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace tavrel::platform {
namespace {

// Whether the toolkit is up: from the QApplication's making to the start of its teardown.
std::atomic<bool> gToolkitUp{false};

// Qt ends the process with exit() from inside its event loop when the X connection breaks (on
// Wayland it calls _exit itself, below). The objects that live as long as the process would then
// tear the window and the toolkit down under the loop still running them, and crash; the process
// ends at once instead, with the toolkit's status, as one keeping its QApplication on main's
// stack would.
void EndAtExitWhileUp(int status, void*) {
  if (!gToolkitUp) return;
  std::fflush(nullptr);
  ::_exit(status);
}

// When its Wayland connection breaks, Qt warns why and calls _exit, which no exit handler sees:
// with status 1 in Qt 6.4, but 255 (_exit(-1)) in Qt 6.8. The process ends at that warning
// instead, once it has gone where Qt's messages go, with the status 1 of a lost X display. Where
// QT_WAYLAND_RECONNECT asks Qt 6.8 to connect again after that warning, Qt is left to it.
// Qt may log from its own threads: the lock keeps one from finding the handler installed before
// the one it passes messages on to is known.
std::mutex gQtMessagesLock;
QtMessageHandler gQtMessages = nullptr;

void EndWhenWaylandBreaks(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  QtMessageHandler next = nullptr;
  {
    const std::lock_guard guard(gQtMessagesLock);
    next = gQtMessages;
  }
  next(type, context, text);
  if (type == QtWarningMsg && gToolkitUp &&
      text.startsWith(QLatin1String("The Wayland connection "))) {
    std::fflush(nullptr);
    ::_exit(1);
  }
}

// Starts asking whether the X display DISPLAY names accepts a connection. xcb_connect waits for
// the server's first answer without limit (an X server that is stopped, a forwarded display whose
// far end never answers), so it runs on a thread of its own, and the answer is waited for only as
// long as a Wayland compositor's is; a thread still waiting after that holds nothing the program
// uses and is left to wait while the program goes on without a window.
std::future<bool> AskXDisplay() {
  std::packaged_task<bool()> ask([] {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
  });
  std::future<bool> answer = ask.get_future();
  std::thread(std::move(ask)).detach();
  return answer;
}

// The clipboard is the owner's to serve, so copied text goes when the program does. On X11, Qt
// hands it to a clipboard manager as it ends, where there is one; without one, a keeper takes it
// over first. On Wayland a keeper takes it over where the compositor lets a client without a
// window own the clipboard (the data-control protocol); where it does not, the compositor keeps
// the clipboard itself or nothing can.
class QtClipboardKeeping final : public ClipboardKeeping {
 public:
  void KeepOnExit(const char* keeperOption) override {
    keeperOption_ = keeperOption;
    ownModule_ = OpenOwnModule();
  }
  bool Serve() override { return RunClipboardKeeper(); }

  // While Qt is still up: starts the keeper where one is asked for and needed.
  void HandOver() {
    if (keeperOption_.empty()) return;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString platform = QGuiApplication::platformName();
    ClipboardDisplay display;
    if (platform == QLatin1String("xcb"))
      display = ClipboardDisplay::X11;
    else if (platform == QLatin1String("wayland"))
      display = ClipboardDisplay::Wayland;
    else
      return;
    if (!clipboard->ownsClipboard()) return;
    const std::string text = FromQt(clipboard->text());
    if (text.empty() || (display == ClipboardDisplay::X11 && ClipboardManagerRuns())) return;
    StartClipboardKeeper(keeperOption_.c_str(), ownModule_, display, text);
  }

 private:
  std::string keeperOption_;
  UniqueFd ownModule_;
};

// The window backend over one QApplication.
class QtWindowBackend final : public WindowBackend {
 public:
  bool Initialize() override {
    // Qt aborts the process when it cannot reach a display, so look first: Qt starts only on a
    // Wayland compositor or X display that answers, or on another platform chosen explicitly.
    // Both are asked at once, so that neither's silence adds to the other's.
    const DisplayEnvironment env = ReadDisplayEnvironment();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kDisplayAnswerMs);
    std::optional<std::future<bool>> x;
    if (!env.xDisplay.empty()) x = AskXDisplay();
    const bool wayland = WaylandAnswers(env);
    const bool xAnswers = x && x->wait_until(deadline) == std::future_status::ready && x->get();
    const auto platform = ChooseQtPlatform(env, wayland, xAnswers);
    if (!platform) return false;
    // Qt reads its platform from "-platform" before QT_QPA_PLATFORM; the variable itself stays
    // as it is for the programs the window starts (the browser).
    static std::string platformArgument;
    platformArgument = *platform;
    static char name[] = "tavrel";
    static char platformOption[] = "-platform";
    static char* argv[] = {name, platformOption, platformArgument.data(), nullptr};
    static int argc = 1;
    argc = platformArgument.empty() ? 1 : 3;
    application_ = StartQApplication(argc, argv, platformArgument);
    // Registered after the process's longer-lived objects, so it runs before their teardown.
    static const bool hooked = ::on_exit(EndAtExitWhileUp, nullptr) == 0;
    gToolkitUp = hooked;
    if (QGuiApplication::platformName() == QLatin1String("wayland") &&
        !qEnvironmentVariableIsSet("QT_WAYLAND_RECONNECT")) {
      const std::lock_guard guard(gQtMessagesLock);
      if (!gQtMessages) gQtMessages = qInstallMessageHandler(EndWhenWaylandBreaks);
    }
    // The desktop names the program after these rather than after the window's caption: X11's
    // WM_CLASS is "tavrel" (the program's name above) and "Tavrel", and the Wayland application
    // id is the desktop entry's name. No display name is set: Qt would append it to every
    // caption ("Generador de Códigos — Tavrel").
    QApplication::setApplicationName("Tavrel");
    QGuiApplication::setDesktopFileName("es.tavrel.Tavrel");
    QAccessible::installFactory(AccessibleFor);
    return true;
  }

  std::unique_ptr<FormPeer> CreateForm() override { return CreateWindowPeer(); }

  void RunMessageLoop() override { QApplication::exec(); }
  void QuitMessageLoop() override { QCoreApplication::quit(); }

  void ShowErrorBox(const std::string& caption, const std::string& text) override {
    QMessageBox box(QMessageBox::Critical, ToQt(caption), ToQt(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    // A message may quote text from outside (a path, a printer's name): never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }

  void OpenWebAddress(const std::string& address) override {
    QDesktopServices::openUrl(QUrl(ToQt(address), QUrl::StrictMode));
  }

  ClipboardKeeping* Clipboard() override { return &clipboard_; }

  void Shutdown() override {
    if (application_) clipboard_.HandOver();
    gToolkitUp = false;
    KeepLibrariesForLeakCheck();  // before Qt unloads what it loaded behind the window
    application_.reset();
  }

 private:
  std::unique_ptr<QApplication> application_;
  QtClipboardKeeping clipboard_;
};

}  // namespace
}  // namespace tavrel::platform

TAVREL_MODULE_ENTRY(tavrel_window_module, tavrel::platform::WindowModuleInfo,
                    tavrel::platform::QtWindowBackend)
