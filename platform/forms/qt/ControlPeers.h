// The Qt backend's controls: the peers of labels, buttons and edit boxes over their widgets, and
// what every peer shares (the form's own peer builds on it too). Private to the window module.
#pragma once

#include "platform/forms/Backend.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace tavrel::platform {

// The framework's colours and fonts as Qt's; a colour of the system's palette by its role, the
// palette's `fallback` where the role is none the palette has.
QColor ToQt(Color color, QPalette::ColorRole fallback);
QFont ToQt(const Font& font);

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

// A label that reports a left click released over it.
class ClickLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> clicked;
  bool clickable = false;  // it has a handler of its own: a link, to assistive technology

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The peers of a form's controls, their widgets children of `parent`.
std::unique_ptr<WidgetPeer> CreateLabelPeer(QWidget* parent);
std::unique_ptr<WidgetPeer> CreateButtonPeer(QWidget* parent);
std::unique_ptr<EditPeer> CreateEditPeer(QWidget* parent);

}  // namespace tavrel::platform
