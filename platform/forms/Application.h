// The application object: title, forms, the message loop and the default exception display.
#pragma once

#include "platform/forms/Component.h"
#include "platform/forms/Controls.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavrel::platform {

class WindowBackend;

// The text the default exception display shows for an exception's message: "." is appended when
// the message is not empty and its last character comes after "." in character order.
std::string ExceptionDisplayText(const std::string& message);

class TApplication : public TComponent, public FormHost {
 public:
  TApplication();
  ~TApplication() override;

  // Brings up the toolkit; false when no window can be shown (Linux without a display). Raises
  // Error when the Linux window module is missing, damaged or from another build.
  bool Initialize();
  // The initialized window backend; null before Initialize and when no window can be shown.
  WindowBackend* Backend() const override { return backend_; }
  const std::string& Title() const override { return title_; }
  // The title names the program as a whole: the error box's caption, and on Windows the taskbar
  // button and Alt+Tab, while each form keeps its own caption.
  void SetTitle(const std::string& title);

  // Creates a form owned by the application from the stored description named after its class;
  // the first one created is the main form. Throws DescriptionError for a faulty description.
  template <class T>
  T& CreateForm(T*& ref) {
    T& form = Adopt(std::make_unique<T>(this));
    ref = &form;
    Loaded(form, nullptr);
    return form;
  }
  // The same from a description given as text rather than built in (tools and tests).
  template <class T>
  T& CreateForm(T*& ref, const std::string& description) {
    T& form = Adopt(std::make_unique<T>(this));
    ref = &form;
    Loaded(form, &description);
    return form;
  }
  TForm* MainForm() const { return mainForm_; }

  // Shows the main form and runs the message loop until it closes.
  void Run();

  // Keeps the text this program put on the clipboard there after the process ends, where nothing
  // else would: the program is started again with `keeperOption`, which must call ServeClipboard.
  // Programs without such an option leave the clipboard to the toolkit.
  void KeepClipboardOnExit(const char* keeperOption);
  // The process started with that option: serves the text on standard input as the clipboard
  // until another program takes the clipboard over or the display ends, and gives its exit
  // status (1 when it could not serve). Nothing where the system itself keeps the clipboard
  // (Windows): there the option is not one of the program's.
  std::optional<int> ServeClipboard() noexcept;

  // Destroys the forms and brings the toolkit down; call it before leaving main, as the toolkit
  // cannot be torn down from the exit handlers that destroy this object.
  void Finish();

  // Runs `action`, showing any exception it throws with the default display instead of letting it
  // reach the toolkit or the system (undefined behaviour in both).
  void Guard(const std::function<void()>& action) noexcept override;
  void ShowException(const std::exception& error) noexcept;

  // The error box: captioned with the title, error icon, OK button. The text's control characters
  // are shown escaped ("\n"), as it may carry text from outside (a printer's name, a path).
  void ShowErrorMessage(const std::string& text) noexcept;

  // Hands a web address to the user's browser; failures pass silently, as does a call while no
  // window can be shown.
  void OpenWebAddress(const std::string& address);

 private:
  void Loaded(TForm& form, const std::string* description);

  std::string title_;
  TForm* mainForm_ = nullptr;
  WindowBackend* backend_ = nullptr;
};

TApplication& Application();

}  // namespace tavrel::platform
