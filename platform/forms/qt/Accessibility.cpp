// What assistive technology gets of the Qt backend's labels (text, or a link it can press, naming
// the control it labels) and of its window (a frame named by its title).
#include "platform/forms/qt/Accessibility.h"

#include "platform/forms/qt/ControlPeers.h"
#include "platform/forms/qt/FormPeer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QList>
#include <QPair>
#include <QStringList>

namespace tavrel::platform {
namespace {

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

}  // namespace

// Our labels and windows have no meta-objects of their own, so Qt asks for them as a QLabel and
// a QWidget.
QAccessibleInterface* AccessibleFor(const QString&, QObject* object) {
  if (auto* label = dynamic_cast<ClickLabel*>(object)) return new LabelAccessible(label);
  // The main window is a frame named by its title (a plain QWidget would be a filler).
  if (auto* window = dynamic_cast<Window*>(object))
    return new QAccessibleWidget(window, QAccessible::Window);
  return nullptr;
}

}  // namespace tavrel::platform
