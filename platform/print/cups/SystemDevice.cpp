// The Linux printer object's own device: one from the printing module's factory.
#include "platform/base/Error.h"
#include "platform/module/linux/PrintModule.h"
#include "platform/print/Device.h"
#include "platform/print/Printer.h"

#include <cctype>

namespace tavrel::platform {
namespace {

std::unique_ptr<print::Device> ModuleDevice() {
  try {
    return PrintModule().CreateDevice();
  } catch (const Error& error) {
    // The loader's message is a clause; here it opens the error box, so it starts a sentence.
    std::string text = error.what();
    if (!text.empty()) text.front() = static_cast<char>(std::toupper(text.front()));
    throw Error(text);
  }
}

}  // namespace

Printer::Printer() : Printer(ModuleDevice()) {}

}  // namespace tavrel::platform
