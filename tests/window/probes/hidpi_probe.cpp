// Linux test program: opens the main window and checks, with Qt's own measures, that at the
// display's scale every control keeps its designed place and size in logical pixels, is drawn
// at the expected device-pixel ratio, and that no text is cut off. Saves a screenshot of the
// window. Exits non-zero on a fault, naming it. Usage: hidpi_probe EXPECTED_RATIO SCREENSHOT.png
#include "platform/forms/Application.h"
#include "ui/Form1.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPixmap>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int failures = 0;

void Fail(const std::string& what) {
  std::printf("FAIL %s\n", what.c_str());
  ++failures;
}

QString TextOf(const QWidget* widget) {
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<const QPushButton*>(widget)) return button->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
  return {};
}

// The room a control gives its text: a label its whole rectangle, a button what its style
// leaves inside the frame, an edit box what is left inside its frame and text margins.
QRect TextRoom(QWidget* widget) {
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    QStyleOptionButton option;
    option.initFrom(button);
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
  }
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    const QMargins margins = edit->textMargins();
    return edit->rect().adjusted(frame + margins.left() + 2, frame + margins.top(),
                                 -frame - margins.right() - 2, -frame - margins.bottom());
  }
  return widget->contentsRect();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tavrel;
  if (argc < 3) {
    std::puts("usage: hidpi_probe EXPECTED_RATIO SCREENSHOT.png");
    return 2;
  }
  const double expectedRatio = std::atof(argv[1]);
  if (!platform::Application().Initialize()) {
    std::puts("FAIL no display");
    return 1;
  }
  platform::Application().CreateForm(Form1);
  Form1->Show();
  QWidget* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle().startsWith("Generador")) window = w;
  if (!window) {
    std::puts("FAIL no window");
    return 1;
  }
  // Mapping the window is asynchronous: measures and the screenshot wait until it is on screen.
  QTimer tick;  // wakes the wait below now and then to look at the deadline
  tick.start(50);
  const QDeadlineTimer deadline(30000);
  while (!(window->windowHandle() && window->windowHandle()->isExposed()) && !deadline.hasExpired())
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (!window->windowHandle() || !window->windowHandle()->isExposed()) {
    std::puts("FAIL the window was not on screen within 30 seconds");
    return 1;
  }
  QApplication::processEvents();
  const double ratio = window->devicePixelRatioF();
  if (std::abs(ratio - expectedRatio) > 0.01)
    Fail("the window is drawn at ratio " + std::to_string(ratio) + ", not " + argv[1]);

  for (const auto& component : Form1->Components()) {
    auto* control = dynamic_cast<platform::TControl*>(component.get());
    if (!control) continue;
    const std::string text = control == Form1->Edit1 ? Form1->Edit1->Text() : control->Caption();
    if (text.empty()) continue;
    QWidget* widget = nullptr;
    for (QWidget* child : window->findChildren<QWidget*>())
      if (TextOf(child) == QString::fromStdString(text)) widget = child;
    if (!widget) {
      Fail(control->Name() + " not found");
      continue;
    }
    const int before = failures;
    const QRect g = widget->geometry();
    if (g != QRect(control->Left(), control->Top(), control->Width(), control->Height()))
      Fail(control->Name() + " is at " + std::to_string(g.x()) + "," + std::to_string(g.y()) + " " +
           std::to_string(g.width()) + "x" + std::to_string(g.height()) +
           ", not where it was designed");
    // Fonts are sized in logical pixels too: at the ratio, the device font is that much larger.
    const QFontMetrics metrics(widget->font());
    const QRect room = TextRoom(widget);
    const QString shown = TextOf(widget);
    const int needWidth = metrics.horizontalAdvance(shown), needHeight = metrics.height();
    if (needWidth > room.width() || needHeight > room.height())
      Fail(control->Name() + "'s text needs " + std::to_string(needWidth) + "x" +
           std::to_string(needHeight) + " but has " + std::to_string(room.width()) + "x" +
           std::to_string(room.height()));
    if (widget->font().pixelSize() != std::abs(control->GetFont().height))
      Fail(control->Name() + "'s font is " + std::to_string(widget->font().pixelSize()) +
           " logical pixels, not " + std::to_string(std::abs(control->GetFont().height)));
    if (failures == before)
      std::printf("ok   %s %dx%d logical, %gx%g device, text %dx%d in %dx%d\n",
                  control->Name().c_str(), g.width(), g.height(), g.width() * ratio,
                  g.height() * ratio, needWidth, needHeight, room.width(), room.height());
  }
  for (const auto& component : Form1->Components())
    if (auto* control = dynamic_cast<platform::TControl*>(component.get());
        control && control != Form1 && control->Left() + control->Width() > window->width())
      Fail(control->Name() + " reaches past the window's right edge");
  // What the display shows of the window, in device pixels.
  QScreen* screen = window->screen();
  if (!screen) {
    Fail("the window is on no screen");
    platform::Application().Finish();
    return 1;
  }
  const QPixmap shot = screen->grabWindow(window->winId());
  if (!shot.save(argv[2])) Fail(std::string("could not save ") + argv[2]);
  std::printf("window %dx%d logical, screenshot %dx%d\n", window->width(), window->height(),
              shot.width(), shot.height());
  platform::Application().Finish();
  return failures == 0 ? 0 : 1;
}
