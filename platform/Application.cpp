// The application object.
#include "platform/Application.h"

#include "platform/Description.h"
#include "platform/Peer.h"
#include "platform/Resources.h"
#include "platform/System.h"
#include "platform/Text.h"

#include <cctype>

namespace tavrel::platform {

// A period is added only when the last byte ranks above '.', so text already ending in one, or in
// ")", is returned as it is. The unsigned cast makes a trailing UTF-8 byte, 0x80 or more, rank
// above it too.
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
  if (initialized_) backend::Shutdown();
  // Clearing the flag makes a second call skip the shutdown and lets Initialize start the backend
  // again.
  initialized_ = false;
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  for (const auto& component : Components())
    if (const auto* form = dynamic_cast<const TForm*>(component.get()); form && form->Peer())
      form->Peer()->SetApplicationTitle(title_);
}

bool TApplication::Initialize() {
  // A failed start leaves the flag false, so the next call tries again; after a success the
  // backend is not started twice.
  if (!initialized_) initialized_ = backend::Initialize();
  return initialized_;
}

std::string TApplication::ExeName() const {
  return ExecutablePath();
}

void TApplication::Loaded(TForm& form, const std::string* description) {
  // The first form to arrive becomes the main form, and closing it ends the message loop that Run
  // enters.
  if (!mainForm_) {
    mainForm_ = &form;
    form.OnClose = [] { backend::QuitMessageLoop(); };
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
  backend::RunMessageLoop();
}

void TApplication::Guard(const std::function<void()>& action) noexcept {
  try {
    action();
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
  // The escaping sits inside the try because its allocations can throw, and an exception leaving a
  // noexcept function would end the program.
  try {
    backend::ShowErrorBox(title_, EscapeControls(text));
  } catch (...) {
    // Nothing is left to report a failing error box with.
  }
}

TApplication& Application() {
  static TApplication application;
  return application;
}

}  // namespace tavrel::platform
