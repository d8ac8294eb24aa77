// The Qt backend's form: a fixed-size window laid out as the stored description says, with the
// program's icon, its controls' focus order and the labels that name them.
#include "platform/forms/qt/FormPeer.h"

#include "platform/base/qt/QtText.h"
#include "platform/forms/qt/ControlPeers.h"

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>

#include <algorithm>
#include <string>
#include <vector>

// The window icon's pictures (kIconPictures), made by IconPixels at build time.
#include "IconPixels.inc"

namespace tavrel::platform {

void Window::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (closed) closed();
}

namespace {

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
    return CreateLabelPeer(widget_);
  }
  std::unique_ptr<WidgetPeer> CreateButton() override {
    return CreateButtonPeer(widget_);
  }
  std::unique_ptr<EditPeer> CreateEdit() override {
    return CreateEditPeer(widget_);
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
    // Qt starts on no platform without a screen (QtStart.cpp), but the screens can all go after
    // that (the last monitor unplugged): the window is then left where Qt puts it.
    const QScreen* screen = widget_->screen();
    if (centerOnScreen && screen) {
      const QRect area = screen->geometry();
      const QSize size = widget_->size() + QSize(kFrameWidth, kFrameHeight);
      widget_->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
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

}  // namespace

std::unique_ptr<FormPeer> CreateWindowPeer() {
  return std::make_unique<WindowPeer>();
}

}  // namespace tavrel::platform
