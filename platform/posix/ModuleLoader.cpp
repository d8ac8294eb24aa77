// Loading the window and printing modules with dlopen, from absolute paths in the program's own
// installation only.
#include "platform/posix/ModuleLoader.h"

#include "platform/Error.h"
#include "platform/System.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace tavrel::platform {
namespace {

// Set by the build: the version and interface digest, and the install's module folder relative
// to the executable's.
constexpr char kOwnStamp[] = TAVREL_MODULE_STAMP;
constexpr char kRelativeModuleDir[] = TAVREL_MODULE_DIR;

WindowBackend* gWindow = nullptr;
PrintBackend* gPrint = nullptr;

template <class Backend>
Backend& Accept(const char* kind, const std::string& path, const ModuleInfo<Backend>* info) {
  if (!info) throw Error(ModuleErrorText(kind, path, "its entry point answered nothing"));
  if (auto refusal =
          ModuleRefusal(info->interfaceVersion, info->stamp, info->backend != nullptr, kOwnStamp))
    throw Error(ModuleErrorText(kind, path, *refusal));
  return *info->backend;
}

bool IsFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

template <class Backend>
Backend& Load(const char* kind, const std::string& fileName, const char* entryName) {
  const auto folders = ModuleFolders(ExecutablePath(), kRelativeModuleDir);
  if (folders.empty())
    throw Error(ModuleErrorText(kind, fileName, "the program's own folder cannot be found"));
  std::string path;
  for (const auto& folder : folders) {
    if (IsFile(folder + "/" + fileName)) {
      path = folder + "/" + fileName;
      break;
    }
  }
  if (path.empty()) {
    std::string reason = "it is missing";
    if (folders.size() > 1) reason += " (and not in " + folders[1] + " either)";
    throw Error(ModuleErrorText(kind, folders.front() + "/" + fileName, reason));
  }

  // An absolute path: dlopen searches nothing, neither LD_LIBRARY_PATH nor the current folder.
  // The module stays loaded until the process ends; Qt cannot be unloaded safely anyway.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::string reason = ::dlerror();
    // dlerror starts with the path, which the message names already.
    if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
    throw Error(ModuleErrorText(kind, path, reason));
  }
  using Entry = const ModuleInfo<Backend>* (*)();
  const auto entry = reinterpret_cast<Entry>(::dlsym(handle, entryName));
  if (!entry)
    throw Error(ModuleErrorText(kind, path, std::string("it has no entry point ") + entryName));
  return Accept(kind, path, entry());
}

}  // namespace

WindowBackend& WindowModule() {
  if (!gWindow)
    gWindow = &Load<WindowBackend>("window", "tavrel-window.so", "tavrel_window_module");
  return *gWindow;
}

PrintBackend& PrintModule() {
  if (!gPrint) gPrint = &Load<PrintBackend>("printing", "tavrel-print.so", "tavrel_print_module");
  return *gPrint;
}

WindowBackend* LoadedWindowModule() {
  return gWindow;
}

void UseWindowModule(const WindowModuleInfo& info) {
  gWindow = &Accept("window", "(linked in)", &info);
}

void UsePrintModule(const PrintModuleInfo& info) {
  gPrint = &Accept("printing", "(linked in)", &info);
}

}  // namespace tavrel::platform
