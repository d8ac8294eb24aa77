// The Qt backend's controls: labels, buttons and the edit box that selects its text on the
// keyboard's return, and the colour and font conversions every peer uses.
#include "platform/forms/qt/ControlPeers.h"

#include "platform/base/qt/QtText.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <cstdlib>
#include <string>

namespace tavrel::platform {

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

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A click is a release of the left button over the label.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked)
    clicked();
  QLabel::mouseReleaseEvent(event);
}

namespace {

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

}  // namespace

std::unique_ptr<WidgetPeer> CreateLabelPeer(QWidget* parent) {
  return std::make_unique<LabelPeer>(parent);
}
std::unique_ptr<WidgetPeer> CreateButtonPeer(QWidget* parent) {
  return std::make_unique<ButtonPeer>(parent);
}
std::unique_ptr<EditPeer> CreateEditPeer(QWidget* parent) {
  return std::make_unique<LineEditPeer>(parent);
}

}  // namespace tavrel::platform
