// The reference for the Linux start-up: the main window written directly with Qt 6 Widgets, with
// the same ten controls, texts, fonts, sizes, colours, cursor, icon and tab order, centred, and the
// code derived by the same system query (volume_code.h). What the program takes beyond this is what
// its form framework, its description and its modules cost.
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QWidget>

#include <functional>

#include "volume_code.h"

namespace {

// The outer size the program stores includes a Windows frame; the client area is what the
// window keeps, as the program's Qt window does.
constexpr int kOuterWidth = 496;
constexpr int kOuterHeight = 222;
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 34;

struct Look {
  Look(int pixels = 11, bool bold = false, bool underline = false, QColor color = {})
      : pixels(pixels), bold(bold), underline(underline), color(color) {}
  int pixels;
  bool bold;
  bool underline;
  QColor color;  // invalid: the palette's window text
};

// A control's font and text colour, set the way the program's backend sets them.
void Style(QWidget& widget, const Look& look) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(look.pixels);
  font.setBold(look.bold);
  font.setUnderline(look.underline);
  widget.setFont(font);
  const QColor color =
      look.color.isValid() ? look.color : QApplication::palette().color(QPalette::WindowText);
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  palette.setColor(QPalette::ButtonText, color);
  widget.setPalette(palette);
}

// A label that runs an action when clicked: the web-address link.
class LinkLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> clicked;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        clicked)
      clicked();
    QLabel::mouseReleaseEvent(event);
  }
};

template <class W>
W* Place(W* widget, int left, int top, int width, int height, const Look& look) {
  widget->setGeometry(left, top, width, height);
  Style(*widget, look);
  return widget;
}

QLabel* Label(QWidget* window, const char* text, int left, int top, int width, int height,
              const Look& look) {
  auto* label =
      Place(new LinkLabel(QString::fromUtf8(text), window), left, top, width, height, look);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QPushButton* Button(QWidget* window, const char* text, int left, int top) {
  auto* button = Place(new QPushButton(QString::fromUtf8(text), window), left, top, 75, 25, {});
  button->setAutoDefault(true);
  button->setFocusPolicy(Qt::StrongFocus);
  return button;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tavrel"));
  QGuiApplication::setDesktopFileName(QStringLiteral("es.tavrel.Tavrel"));

  QWidget window;
  window.setWindowTitle(QString::fromUtf8("Generador de Códigos"));
  window.setFixedSize(kOuterWidth - kFrameWidth, kOuterHeight - kFrameHeight);
  Style(window, {});
  QIcon icon;
  for (const int size : {32, 48, 64, 128})
    icon.addFile(QStringLiteral(":/tavrel/icon-%1.png").arg(size), QSize(size, size));
  window.setWindowIcon(icon);

  Label(&window, "Este programa genera un código individual para el libro.", 16, 16, 456, 16, {13});
  Label(&window, "", 32, 33, 423, 16, {13});
  QLabel* codeLabel = Label(&window, "Generador de Códigos:", 20, 74, 199, 16, {13, true});
  char code[7];
  bench_volume_code(code);
  auto* edit =
      Place(new QLineEdit(QString::fromLatin1(code), &window), 248, 72, 210, 21, {11, true});
  codeLabel->setBuddy(edit);
  QPushButton* copy = Button(&window, "Copia", 40, 120);
  QPushButton* leave = Button(&window, "Salir", 384, 120);
  QPushButton* exit = Button(&window, "Exit", 154, 120);
  QPushButton* print = Button(&window, "Print", 269, 120);
  Label(&window, "(c) 2026 Tavrel Books - tavrel.es", 11, 167, 285, 13, {11});
  auto* link = static_cast<LinkLabel*>(
      Label(&window, "https://tavrel.es", 334, 165, 139, 16, {13, false, true, QColor(0, 0, 255)}));
  link->setCursor(Qt::PointingHandCursor);
  link->clicked = [] { QDesktopServices::openUrl(QUrl(QStringLiteral("https://tavrel.es"))); };

  QObject::connect(copy, &QPushButton::clicked, [edit] {
    if (edit->hasSelectedText()) QGuiApplication::clipboard()->setText(edit->selectedText());
  });
  QObject::connect(leave, &QPushButton::clicked, &window, &QWidget::close);
  QObject::connect(exit, &QPushButton::clicked, &window, &QWidget::close);
  QObject::connect(print, &QPushButton::clicked, [] {});  // the program loads its printing here
  QWidget::setTabOrder(edit, copy);
  QWidget::setTabOrder(copy, exit);
  QWidget::setTabOrder(exit, leave);
  QWidget::setTabOrder(leave, print);

  const QRect screen = window.screen()->geometry();
  window.move(screen.center() - QPoint(kOuterWidth / 2, kOuterHeight / 2));
  window.show();
  window.activateWindow();
  edit->setFocus(Qt::OtherFocusReason);
  edit->selectAll();
  return QApplication::exec();
}
