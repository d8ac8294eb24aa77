// GoogleTest's hook for the platform: on a Windows compiler whose C++ library has no std::mutex
// (mingw-w64's win32 thread model), the start signal of its helper threads is a Win32 event.
#pragma once

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
 public:
  Notification();
  ~Notification();
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify();
  void WaitForNotification();

 private:
  void* event_;  // a manual-reset event; kept opaque so no test source sees <windows.h>
};

}  // namespace testing::internal
