// GoogleTest's thread start signal on a Win32 event (see gtest/internal/custom/gtest-port.h).
#include "gtest/internal/custom/gtest-port.h"

#include <windows.h>

namespace testing::internal {

Notification::Notification() : event_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

Notification::~Notification() {
  if (event_) ::CloseHandle(event_);
}

void Notification::Notify() {
  ::SetEvent(event_);
}

void Notification::WaitForNotification() {
  ::WaitForSingleObject(event_, INFINITE);
}

}  // namespace testing::internal
