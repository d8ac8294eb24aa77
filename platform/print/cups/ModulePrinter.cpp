// The Linux program's side of printing: the printer object's device comes from the printing
// module, which is loaded for the first job.
#include "platform/print/cups/ModulePrinter.h"

#include "platform/base/Error.h"
#include "platform/os/linux/ModuleLoader.h"
#include "platform/print/Printer.h"

#include <cctype>

namespace tavrel::platform {
namespace {

print::DeviceFactory* gPrint = nullptr;

std::unique_ptr<print::Device> ModuleDevice() {
  try {
    if (!gPrint)
      gPrint =
          &LoadModule<print::DeviceFactory>("printing", "tavrel-print.so", "tavrel_print_module");
    return gPrint->CreateDevice();
  } catch (const Error& error) {
    // The loader's message is a clause; here it opens the error box, so it starts a sentence.
    std::string text = error.what();
    if (!text.empty()) text.front() = static_cast<char>(std::toupper(text.front()));
    throw Error(text);
  }
}

}  // namespace

void UsePrintModule(const PrintModuleInfo& info) {
  gPrint = &AcceptModule("printing", "(linked in)", &info);
}

Printer::Printer() : Printer(ModuleDevice()) {}

}  // namespace tavrel::platform
