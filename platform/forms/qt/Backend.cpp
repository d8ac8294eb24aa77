// The form framework's Qt 6 Widgets backend: the Linux program's window module.
#include "platform/forms/Backend.h"
#include "platform/forms/WindowModule.h"
#include "platform/forms/qt/ClipboardKeeper.h"
#include "platform/forms/qt/LeakCheck.h"
#include "platform/forms/qt/QtStart.h"
#include "platform/forms/qt/X11Clipboard.h"
#include "platform/base/qt/QtText.h"
#include "platform/module/ModuleInfo.h"
#include "platform/os/linux/Display.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColor>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The window icon's pictures (kIconPictures), made by IconPixels at build time.
#include "IconPixels.inc"

namespace tavrel::platform {
namespace {

// The text conversion (QtText.h) beside the ones for colours and fonts below.
using platform::ToQt;

QColor ToQt(Color color, QPalette::ColorRole fallback) {
  switch (color.role) {
    case Color::Role::ButtonFace:
      return QApplication::palette().color(QPalette::Button);
    case Color::Role::WindowText:
      return QApplication::palette().color(QPalette::WindowText);
    case Color::Role::Window:
      return QApplication::palette().color(QPalette::Base);
    case Color::Role::Rgb:
      return QColor::fromRgb(color.rgb);
  }
  return QApplication::palette().color(fallback);
}

QFont ToQt(const Font& font) {
  QFont qfont(ToQt(font.name));
  // The stored height is in 96-dpi pixels, which are Qt's logical pixels; Qt scales them on
  // high-density screens.
  qfont.setPixelSize(std::abs(font.height) > 0 ? std::abs(font.height) : 11);
  qfont.setBold(font.bold);
  qfont.setItalic(font.italic);
  qfont.setUnderline(font.underline);
  qfont.setStrikeOut(font.strikeOut);
  return qfont;
}

// Every peer's widget, for the window that arranges them.
class HasWidget {
 public:
  virtual ~HasWidget() = default;
  virtual QWidget* Widget() const = 0;
};

// The parts every peer shares, over the widget it drives.
template <class Base, class W>
class QtPeer : public Base, public HasWidget {
 public:
  explicit QtPeer(W* widget) : widget_(widget) {}
  QWidget* Widget() const override { return widget_; }
  ~QtPeer() override { delete widget_.data(); }  // Qt's parent-child ownership, undone early

  void SetBounds(const Bounds& b) override {
    widget_->setGeometry(b.left, b.top, b.width, b.height);
  }
  void SetFont(const Font& font) override {
    widget_->setFont(ToQt(font));
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::WindowText, ToQt(font.color, QPalette::WindowText));
    palette.setColor(QPalette::Text, ToQt(font.color, QPalette::Text));
    palette.setColor(QPalette::ButtonText, ToQt(font.color, QPalette::ButtonText));
    widget_->setPalette(palette);
  }
  void SetColor(Color) override {}
  void SetCursor(Cursor cursor) override {
    widget_->setCursor(cursor == Cursor::HandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  void Focus() override { widget_->setFocus(Qt::OtherFocusReason); }
  bool Focused() const override { return widget_->hasFocus(); }

 protected:
  QPointer<W> widget_;
};

class ClickLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> clicked;
  bool clickable = false;  // it has a handler of its own: a link, to assistive technology

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A click is a release of the left button over the label.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        clicked)
      clicked();
    QLabel::mouseReleaseEvent(event);
  }
};

class LabelPeer : public QtPeer<WidgetPeer, ClickLabel> {
 public:
  explicit LabelPeer(QWidget* parent) : QtPeer(new ClickLabel(parent)) {
    widget_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    widget_->setTextFormat(Qt::PlainText);
    widget_->clicked = [this] {
      if (onClick) onClick();
    };
    widget_->show();
  }
  void SetText(const std::string& text) override { widget_->setText(ToQt(text)); }
  std::string Text() const override { return FromQt(widget_->text()); }
  void SetClickable(bool clickable) override { widget_->clickable = clickable; }
};

class ButtonPeer : public QtPeer<WidgetPeer, QPushButton> {
 public:
  explicit ButtonPeer(QWidget* parent) : QtPeer(new QPushButton(parent)) {
    // Enter presses the focused button, as on Windows.
    widget_->setAutoDefault(true);
    widget_->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(widget_, &QPushButton::clicked, [this] {
      if (onClick) onClick();
    });
    widget_->show();
  }
  void SetText(const std::string& text) override { widget_->setText(ToQt(text)); }
  std::string Text() const override { return FromQt(widget_->text()); }
};

// An edit box that selects its whole text whenever it gets the focus other than by a mouse
// click (the Tab keys, a shortcut, the program, and the window's return to the foreground) and
// keeps its selection, hidden, while another control or window has the focus.
class SelectingLineEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    if (hidden_) {
      setPalette(shown_);
      hidden_ = false;
    }
    QLineEdit::focusInEvent(event);
    // Qt itself selects only on the Tab keys and shortcuts. A click places the cursor instead;
    // the focus coming back from the box's own context menu keeps what the menu's command did.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason) selectAll();
  }
  void focusOutEvent(QFocusEvent*) override {
    // Qt drops the selection when the focus moves to another control, but keeps it when the
    // window is left; the box keeps it either way.
    QFocusEvent keep(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QLineEdit::focusOutEvent(&keep);
    // Qt draws an unfocused box's selection in the window's colours; painting it as plain text
    // hides it until the focus returns.
    if (!hidden_) shown_ = palette();
    QPalette hidden = shown_;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
      hidden.setColor(group, QPalette::Highlight, shown_.color(group, QPalette::Base));
      hidden.setColor(group, QPalette::HighlightedText, shown_.color(group, QPalette::Text));
    }
    setPalette(hidden);
    hidden_ = true;
  }

 private:
  bool hidden_ = false;
  QPalette shown_;
};

class LineEditPeer : public QtPeer<EditPeer, SelectingLineEdit> {
 public:
  explicit LineEditPeer(QWidget* parent) : QtPeer(new SelectingLineEdit(parent)) {
    widget_->show();
  }
  void SetText(const std::string& text) override { widget_->setText(ToQt(text)); }
  std::string Text() const override { return FromQt(widget_->text()); }
  int SelStart() const override {
    return widget_->hasSelectedText() ? widget_->selectionStart() : widget_->cursorPosition();
  }
  int SelLength() const override { return widget_->selectionLength(); }
  void SetSelection(int start, int length) override { widget_->setSelection(start, length); }
  void CopyToClipboard() override {
    if (widget_->hasSelectedText()) QGuiApplication::clipboard()->setText(widget_->selectedText());
  }
};

class Window : public QWidget {
 public:
  std::function<void()> closed;

 protected:
  void closeEvent(QCloseEvent* event) override {
    QWidget::closeEvent(event);
    if (closed) closed();
  }
};

// What assistive technology (AT-SPI) sees of a label: its caption as text or, when it has a
// handler, a link named by its caption that it can press. Qt asks once, when the label is made,
// before the form binds a handler, so the role follows the label as it is now.
class LabelAccessible : public QAccessibleWidget {
 public:
  explicit LabelAccessible(ClickLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
  QAccessible::Role role() const override {
    return Label()->clickable ? QAccessible::Link : QAccessible::StaticText;
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return Label()->text();
    return QAccessibleWidget::text(kind);
  }
  QStringList actionNames() const override {
    return Label()->clickable ? QStringList{pressAction()} : QStringList{};
  }
  void doAction(const QString& action) override {
    if (action == pressAction() && Label()->clickable && Label()->clicked) Label()->clicked();
  }
  // A label that names a control says so, as Qt's own label interface does.
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    auto related = QAccessibleWidget::relations(match);
    if ((match & QAccessible::Labelled) && Label()->buddy())
      if (QAccessibleInterface* buddy = QAccessible::queryAccessibleInterface(Label()->buddy()))
        related.append({buddy, QAccessible::Labelled});
    return related;
  }

 private:
  ClickLabel* Label() const { return static_cast<ClickLabel*>(widget()); }
};

// Our labels and windows have no meta-objects of their own, so Qt asks for them as a QLabel and
// a QWidget.
QAccessibleInterface* AccessibleFor(const QString&, QObject* object) {
  if (auto* label = dynamic_cast<ClickLabel*>(object)) return new LabelAccessible(label);
  // The main window is a frame named by its title (a plain QWidget would be a filler).
  if (auto* window = dynamic_cast<Window*>(object))
    return new QAccessibleWidget(window, QAccessible::Window);
  return nullptr;
}

// The outer size the stored bounds give includes a Windows frame; the client area is what the
// controls were laid out in, so the window keeps that and lets the window manager add its own.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 34;

class WindowPeer : public QtPeer<FormPeer, Window> {
 public:
  WindowPeer() : QtPeer(new Window) {
    widget_->setAttribute(Qt::WA_DeleteOnClose, false);
    widget_->closed = [this] {
      if (onClosed) onClosed();
    };
    // The sizes a window manager shows; the desktop entry's icon theme has the large ones. The
    // 256-pixel picture alone cost the window 0.8 MiB, these four together 0.4 MiB.
    QIcon icon;
    for (const auto& picture : kIconPictures) {
      const QImage image(reinterpret_cast<const uchar*>(picture.pixels), picture.size, picture.size,
                         picture.size * 4, QImage::Format_ARGB32);
      icon.addPixmap(QPixmap::fromImage(image));
    }
    widget_->setWindowIcon(icon);
  }
  void SetBounds(const Bounds& b) override {
    const QSize client(std::max(0, b.width - kFrameWidth), std::max(0, b.height - kFrameHeight));
    widget_->setFixedSize(client);
    widget_->move(b.left, b.top);
  }
  void SetText(const std::string& text) override { widget_->setWindowTitle(ToQt(text)); }
  std::string Text() const override { return FromQt(widget_->windowTitle()); }
  std::unique_ptr<WidgetPeer> CreateLabel() override {
    return std::make_unique<LabelPeer>(widget_);
  }
  std::unique_ptr<WidgetPeer> CreateButton() override {
    return std::make_unique<ButtonPeer>(widget_);
  }
  std::unique_ptr<EditPeer> CreateEdit() override {
    return std::make_unique<LineEditPeer>(widget_);
  }
  void SetFocusOrder(const std::vector<WidgetPeer*>& order) override {
    order_ = order;
    QWidget* previous = nullptr;
    for (WidgetPeer* peer : order) {
      QWidget* current = dynamic_cast<HasWidget&>(*peer).Widget();
      if (previous) QWidget::setTabOrder(previous, current);
      previous = current;
    }
  }
  void SetLabelFor(WidgetPeer& label, WidgetPeer& control) override {
    // Qt's accessibility names a widget after the label whose buddy it is.
    if (auto* l = dynamic_cast<QLabel*>(dynamic_cast<HasWidget&>(label).Widget()))
      l->setBuddy(dynamic_cast<HasWidget&>(control).Widget());
  }
  void Show(bool centerOnScreen) override {
    if (centerOnScreen) {
      const QRect screen = widget_->screen()->geometry();
      const QSize size = widget_->size() + QSize(kFrameWidth, kFrameHeight);
      widget_->move(screen.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    widget_->show();
    widget_->activateWindow();
    if (!order_.empty()) order_.front()->Focus();
  }
  void Close() override { widget_->close(); }
  bool Visible() const override { return widget_->isVisible(); }

 private:
  std::vector<WidgetPeer*> order_;
};

// Whether the toolkit is up: from the QApplication's making to the start of its teardown.
std::atomic<bool> gToolkitUp{false};

// Qt ends the process with exit() from inside its event loop when the X connection breaks (on
// Wayland it calls _exit itself). The objects that live as long as the process would then tear
// the window and the toolkit down under the loop still running them, and crash; the process
// ends at once instead, with the toolkit's status, as one keeping its QApplication on main's
// stack would.
void EndAtExitWhileUp(int status, void*) {
  if (!gToolkitUp) return;
  std::fflush(nullptr);
  ::_exit(status);
}

// Whether the X display DISPLAY names accepts a connection.
bool XDisplayAnswers() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reached;
}

// The window backend over one QApplication.
class QtWindowBackend final : public WindowBackend {
 public:
  bool Initialize() override {
    // Qt aborts the process when it cannot reach a display, so look first: Qt starts only on a
    // Wayland compositor or X display that answers, or on another platform chosen explicitly.
    const DisplayEnvironment env = ReadDisplayEnvironment();
    const auto platform =
        ChooseQtPlatform(env, WaylandAnswers(env), !env.xDisplay.empty() && XDisplayAnswers());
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
    // The desktop names the program after these rather than after the window's caption: X11's
    // WM_CLASS is "tavrel" (the program's name above) and "Tavrel", and the Wayland application
    // id is the desktop entry's name. No display name is set: Qt would append it to every
    // caption ("Generador de Códigos — Tavrel").
    QApplication::setApplicationName("Tavrel");
    QGuiApplication::setDesktopFileName("es.tavrel.Tavrel");
    QAccessible::installFactory(AccessibleFor);
    return true;
  }

  std::unique_ptr<FormPeer> CreateForm() override { return std::make_unique<WindowPeer>(); }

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

  void KeepClipboardOnExit(const char* keeperOption) override {
    keeperOption_ = keeperOption;
    ownModule_ = OpenOwnModule();
  }
  std::optional<bool> ServeClipboard() override { return RunClipboardKeeper(); }

  void Shutdown() override {
    if (application_ && !keeperOption_.empty()) KeepClipboard();
    gToolkitUp = false;
    KeepLibrariesForLeakCheck();  // before Qt unloads what it loaded behind the window
    application_.reset();
  }

 private:
  // The clipboard is the owner's to serve, so copied text goes when the program does. On X11,
  // Qt hands it to a clipboard manager as it ends, where there is one; without one, a keeper
  // takes it over first. On Wayland a keeper takes it over where the compositor lets a client
  // without a window own the clipboard (the data-control protocol); where it does not, the
  // compositor keeps the clipboard itself or nothing can.
  void KeepClipboard() {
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

  std::unique_ptr<QApplication> application_;
  std::string keeperOption_;
  UniqueFd ownModule_;
};

}  // namespace
}  // namespace tavrel::platform

TAVREL_MODULE_ENTRY(tavrel_window_module, tavrel::platform::WindowModuleInfo,
                    tavrel::platform::QtWindowBackend)
