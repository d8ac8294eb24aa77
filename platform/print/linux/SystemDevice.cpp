// The Linux system's print device: one from the printing module's factory.
#include "platform/base/Error.h"
#include "platform/print/Device.h"
#include "platform/print/PrintModule.h"

#include <cctype>

namespace tavrel::platform::print {

void PrepareSystemDevice() noexcept {
  HoldPrintModule();
}

std::unique_ptr<Device> SystemDevice() {
  try {
    return PrintModule().CreateDevice();
  } catch (const Error& error) {
    // The loader's message is a clause; here it opens the error box, so it starts a sentence.
    std::string text = error.what();
    if (!text.empty()) text.front() = static_cast<char>(std::toupper(text.front()));
    throw Error(text);
  }
}

}  // namespace tavrel::platform::print
