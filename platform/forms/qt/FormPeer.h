// The Qt backend's form: the top-level window and its peer. Private to the window module.
#pragma once

#include "platform/forms/Backend.h"

#include <QCloseEvent>
#include <QWidget>

#include <functional>
#include <memory>

namespace tavrel::platform {

// The form's top-level widget, which reports its closing.
class Window : public QWidget {
 public:
  std::function<void()> closed;

 protected:
  void closeEvent(QCloseEvent* event) override;
};

// The peer of a form: its window, its icon and the controls on it.
std::unique_ptr<FormPeer> CreateWindowPeer();

}  // namespace tavrel::platform
