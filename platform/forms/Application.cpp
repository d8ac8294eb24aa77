// The application object.
#include "platform/forms/Application.h"

#include "platform/base/Error.h"
#include "platform/base/Text.h"
#include "platform/formats/Description.h"
#include "platform/forms/Backend.h"
#include "platform/os/Resources.h"

#include <cctype>
#include <cstdio>

namespace tavrel::platform {

std::string ExceptionDisplayText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() = default;

void TApplication::Finish() {
  // The forms' native windows must go before the toolkit does.
  DestroyComponents();
  mainForm_ = nullptr;
  if (backend_) backend_->Shutdown();
  backend_ = nullptr;
}

void TApplication::KeepClipboardOnExit(const char* keeperOption) {
  if (ClipboardKeeping* keeping = backend_ ? backend_->Clipboard() : nullptr)
    keeping->KeepOnExit(keeperOption);
}

std::optional<int> TApplication::ServeClipboard() noexcept {
  try {
    WindowBackend* backend = ConnectKeeperBackend();
    if (!backend) return 1;
    ClipboardKeeping* keeping = backend->Clipboard();
    if (!keeping) return std::nullopt;
    return keeping->Serve() ? 0 : 1;
  } catch (const std::exception&) {
    return 1;  // no window module: nothing could have been copied with it either
  }
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  for (const auto& component : Components())
    if (const auto* form = dynamic_cast<const TForm*>(component.get()); form && form->Peer())
      form->Peer()->SetApplicationTitle(title_);
}

bool TApplication::Initialize() {
  if (!backend_) {
    WindowBackend* backend = ConnectWindowBackend();
    if (backend && backend->Initialize()) backend_ = backend;
  }
  return backend_ != nullptr;
}

void TApplication::Loaded(TForm& form, const std::string* description) {
  if (!mainForm_) {
    mainForm_ = &form;
    form.OnClose = [this] {
      if (backend_) backend_->QuitMessageLoop();
    };
  }
  const std::string& source = form.Class().name;
  if (description) return form.LoadDescription(*description, source);
  const auto text = FormDescription(source);
  if (!text) throw DescriptionError(source, 0, "no stored description for this form");
  form.LoadDescription(*text, source);
}

void TApplication::Run() {
  if (!mainForm_) return;
  mainForm_->Show();
  if (backend_) backend_->RunMessageLoop();
}

void TApplication::Guard(const std::function<void()>& action) noexcept {
  try {
    action();
  } catch (const Cancelled&) {
    // The user ended it: no message.
  } catch (const std::exception& error) {
    ShowException(error);
  } catch (...) {
    ShowErrorMessage("Unexpected error");
  }
}

void TApplication::ShowException(const std::exception& error) noexcept {
  ShowErrorMessage(ExceptionDisplayText(error.what()));
}

void TApplication::ShowErrorMessage(const std::string& text) noexcept {
  try {
    if (backend_) return backend_->ShowErrorBox(title_, EscapeControls(text));
    // No window can be shown: the message goes where a command-line user sees it, escaped, for
    // it may quote text from outside and a terminal obeys control characters.
    // (Not fprintf: on Windows it brings mingw's whole formatted-output code into the program.)
    std::fputs((EscapeControls(title_) + ": " + EscapeControls(text) + "\n").c_str(), stderr);
  } catch (...) {
    // Nothing is left to report a failing error box with.
  }
}

void TApplication::OpenWebAddress(const std::string& address) {
  if (backend_) backend_->OpenWebAddress(address);
}

TApplication& Application() {
  static TApplication application;
  return application;
}

}  // namespace tavrel::platform
