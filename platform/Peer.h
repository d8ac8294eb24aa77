// What a backend provides to the framework: native windows and controls, and the event loop.
// Only the framework's own sources and the backends include this.
#pragma once

#include "platform/Controls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavrel::platform {

class WidgetPeer {
 public:
  virtual ~WidgetPeer() = default;
  virtual void SetBounds(const Bounds& bounds) = 0;
  // The caption of a label, button or window, the text of an edit box; UTF-8.
  virtual void SetText(const std::string& text) = 0;
  virtual std::string Text() const = 0;
  virtual void SetFont(const Font& font) = 0;
  virtual void SetColor(Color color) = 0;
  virtual void SetCursor(Cursor cursor) = 0;
  virtual void Focus() = 0;
  virtual bool Focused() const = 0;
  // The control has a click handler: assistive technology may offer pressing it.
  virtual void SetClickable(bool) {}

  std::function<void()> onClick;  // set by the framework; never throws
};

class EditPeer : public WidgetPeer {
 public:
  virtual int SelStart() const = 0;
  virtual int SelLength() const = 0;
  virtual void SetSelection(int start, int length) = 0;
  virtual void CopyToClipboard() = 0;
};

class FormPeer : public WidgetPeer {
 public:
  virtual std::unique_ptr<WidgetPeer> CreateLabel() = 0;
  virtual std::unique_ptr<WidgetPeer> CreateButton() = 0;
  virtual std::unique_ptr<EditPeer> CreateEdit() = 0;
  virtual void SetFocusOrder(const std::vector<WidgetPeer*>& order) = 0;
  // `label` names `control` for assistive technology (a screen reader reads the label's caption
  // as the control's name). Called after SetFocusOrder, which it must not change.
  virtual void SetLabelFor(WidgetPeer& /*label*/, WidgetPeer& /*control*/) {}
  // The application's title, for what the system shows of the program as a whole rather than of
  // this window: on Windows the taskbar button and Alt+Tab belong to an application window that
  // owns every form. Called when the form's window is made and whenever the title changes.
  virtual void SetApplicationTitle(const std::string& /*title*/) {}
  virtual void Show(bool centerOnScreen) = 0;
  virtual void Close() = 0;
  virtual bool Visible() const = 0;

  std::function<void()> onClosed;  // the window has closed; never throws
};

namespace backend {

// False when no window can be shown (Linux without a display).
bool Initialize();
std::unique_ptr<FormPeer> CreateForm();
void RunMessageLoop();  // until QuitMessageLoop
void QuitMessageLoop();
// `text` comes with its control characters already escaped.
void ShowErrorBox(const std::string& caption, const std::string& text);
void Shutdown();

}  // namespace backend
}  // namespace tavrel::platform
