// The printer service on Linux, forwarded to the printing module, which is loaded on the first
// job.
#include "platform/Printer.h"

#include "platform/Error.h"
#include "platform/posix/ModuleLoader.h"

#include <cctype>

namespace tavrel::platform {

struct Printer::Impl {
  std::unique_ptr<PrinterPeer> peer;
};

Printer::Printer() : impl_(std::make_unique<Impl>()) {
  try {
    impl_->peer = PrintModule().CreatePrinter();
  } catch (const Error& error) {
    // The message opens the error box, so it starts a sentence.
    std::string text = error.what();
    if (!text.empty()) text.front() = static_cast<char>(std::toupper(text.front()));
    throw Error(text);
  }
}

Printer::~Printer() = default;

void Printer::BeginDoc() {
  impl_->peer->BeginDoc();
}

void Printer::SetFontName(const std::string& face) {
  impl_->peer->SetFontName(face);
}

void Printer::PrintText(int x, int y, const std::string& text) {
  impl_->peer->PrintText(x, y, text);
}

void Printer::EndDoc() {
  impl_->peer->EndDoc();
}

void Printer::Abort() {
  impl_->peer->Abort();
}

bool Printer::Printing() const {
  return impl_->peer->Printing();
}

}  // namespace tavrel::platform
