// What assistive technology (AT-SPI) gets of the Qt backend's own widgets. Private to the window
// module.
#pragma once

#include <QAccessibleInterface>
#include <QObject>
#include <QString>

namespace tavrel::platform {

// The interface of a label or of the form's window; null for any other object, which Qt's own
// factories describe. Installed with QAccessible::installFactory.
QAccessibleInterface* AccessibleFor(const QString& className, QObject* object);

}  // namespace tavrel::platform
