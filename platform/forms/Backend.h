// The window backend: what it provides to the framework (native windows and controls, the event
// loop, the error box, the browser), over plain data. The Win32 backend implements it in the
// Windows program; on Linux the window module does, and the program loads it when it first shows
// a window. Only the framework's own sources and the backends include this.
#pragma once

#include "platform/forms/Values.h"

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

// Keeping the text this program copied on the clipboard after the process ends, where nothing
// else would keep it (an X display without a clipboard manager, say).
class ClipboardKeeping {
 public:
  // At Shutdown, text this program still has on the clipboard is handed to a keeper: the program
  // started again with `keeperOption`, whose Serve serves it (with ConnectKeeperBackend's
  // backend).
  virtual void KeepOnExit(const char* keeperOption) = 0;
  // The keeper: serves the text on standard input as the clipboard, without a window, until
  // another program takes the clipboard or the display ends; false when it could not serve.
  virtual bool Serve() = 0;

 protected:
  ~ClipboardKeeping() = default;
};

class WindowBackend {
 public:
  // False when no window can be shown (no display reachable).
  virtual bool Initialize() = 0;
  virtual std::unique_ptr<FormPeer> CreateForm() = 0;
  virtual void RunMessageLoop() = 0;  // until QuitMessageLoop
  virtual void QuitMessageLoop() = 0;
  // `text` comes with its control characters already escaped.
  virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;
  // Opens the address with the system's default handler; failures pass silently.
  virtual void OpenWebAddress(const std::string& address) = 0;
  // Brings the toolkit down, handing the clipboard to a keeper first where Clipboard's KeepOnExit
  // asked for that.
  virtual void Shutdown() = 0;
  // How this backend keeps the clipboard after the process; null where the system keeps it
  // itself and no keeper is ever started.
  virtual ClipboardKeeping* Clipboard() { return nullptr; }

 protected:
  ~WindowBackend() = default;  // it lives as long as the process
};

// The backend this build links (the Win32 backend; on Linux the window module, loaded on the first
// call; the null backend in the framework's tests), not yet initialized. Null when no window can
// be shown at all (Linux with no display named). Raises Error when the window module is missing,
// damaged or from another build.
WindowBackend* ConnectWindowBackend();

// The backend of a keeper, the process ClipboardKeeping::KeepOnExit has the backend start: on Linux
// the window module the window handed over as it started it (the module's path may hold another
// build's by then), elsewhere ConnectWindowBackend's. Raises Error as that does.
WindowBackend* ConnectKeeperBackend();

}  // namespace tavrel::platform
