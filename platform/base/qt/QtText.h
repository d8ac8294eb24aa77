// Text between the program's UTF-8 and Qt, for the Qt code of both modules.
#pragma once

#include "platform/base/Text.h"

#include <QString>

#include <string>

namespace tavrel::platform {

// The program's text for Qt; bytes that are not valid UTF-8 (a path, a host name) show as
// replacement characters.
inline QString ToQt(const std::string& utf8) {
  return QString::fromStdString(ValidUtf8(utf8));
}

inline std::string FromQt(const QString& text) {
  return text.toStdString();
}

}  // namespace tavrel::platform
