// The Linux program's printing: the printing module (and with it Qt's print support and libcups),
// held open from the window's start and loaded for the first job.
#include "platform/print/PrintModule.h"

#include "platform/module/linux/ModuleLoader.h"

#include <optional>
#include <string>
#include <variant>

namespace tavrel::platform {
namespace {

constexpr char kKind[] = "printing";
constexpr char kFileName[] = "tavrel-print.so";
constexpr char kEntry[] = "tavrel_print_module";

print::DeviceFactory* gPrint = nullptr;
// What HoldPrintModule found: the open module file, or the message of what was wrong with it.
std::optional<std::variant<ModuleFile, std::string>> gHeld;

}  // namespace

void HoldPrintModule() noexcept {
  if (gPrint || gHeld) return;
  try {
    gHeld.emplace(FindModule(kKind, kFileName));
  } catch (const std::exception& error) {
    try {
      gHeld.emplace(std::string(error.what()));
    } catch (...) {
      // No memory for the message: the first job finds the module by its path instead.
    }
  }
}

print::DeviceFactory& PrintModule() {
  if (gPrint) return *gPrint;
  if (!gHeld) {
    gPrint = &LoadModule<print::DeviceFactory>(kKind, kFileName, kEntry);
  } else if (const auto* fault = std::get_if<std::string>(&*gHeld)) {
    throw Error(*fault);
  } else {
    OpenedModule module = OpenModule(kKind, std::get<ModuleFile>(*gHeld));
    gPrint = &LoadModule<print::DeviceFactory>(kKind, module, kEntry);
    gHeld.reset();  // loaded: the file need not stay open
  }
  return *gPrint;
}

void UsePrintModule(const ModuleInfo<print::DeviceFactory>& info) {
  gPrint = &AcceptModule("printing", "(linked in)", &info);
}

}  // namespace tavrel::platform
