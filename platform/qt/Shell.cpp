// Opening a web address with the desktop's browser.
#include "platform/Shell.h"

#include "platform/Text.h"

#include <QDesktopServices>
#include <QUrl>

namespace tavrel::platform {

void OpenWebAddress(const std::string& address) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(AnsiToUtf8(address)), QUrl::StrictMode));
}

}  // namespace tavrel::platform
