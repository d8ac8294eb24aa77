// The interface between the Linux program and its window and printing modules, which it loads
// only when it first shows a window or prints: abstract classes over plain data, no toolkit types.
// The printing module implements print/Device.h.
#pragma once

#include "platform/Peer.h"
#include "platform/print/Device.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform {

// Raised whenever a change to this file or to the headers it shares with the modules would make
// a module built before it misread the program. The build adds a digest of Module.h, Peer.h,
// Controls.h, print/Device.h and Error.h (the modules throw its exceptions into the program) to
// its stamp as well, so a module left over from another build of the same version is refused too.
inline constexpr std::uint32_t kModuleInterfaceVersion = 1;

// The native windows: what Peer.h's backend functions and the web-address service forward to.
class WindowBackend {
 public:
  // False when no window can be shown (no display reachable).
  virtual bool Initialize() = 0;
  virtual std::unique_ptr<FormPeer> CreateForm() = 0;
  virtual void RunMessageLoop() = 0;
  virtual void QuitMessageLoop() = 0;
  virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;
  virtual void OpenWebAddress(const std::string& address) = 0;
  virtual void Shutdown() = 0;

 protected:
  ~WindowBackend() = default;  // the module owns it for the life of the process
};

// What a module's entry point returns. The interface version comes first and never moves, so
// the program can read it from a module of any version before trusting anything else.
template <class Backend>
struct ModuleInfo {
  std::uint32_t interfaceVersion;
  const char* stamp;  // the program's version and the interface digest it was built with
  Backend* backend;
};
using WindowModuleInfo = ModuleInfo<WindowBackend>;
using PrintModuleInfo = ModuleInfo<print::DeviceFactory>;

// ---- Pure rules of the loader ----

// The folders a module may come from: the executable's own folder, then `relativeLibDir`
// (the install's module folder, relative to the executable's folder, and only when that folder
// is named "bin", as in an installed prefix; an absolute `relativeLibDir` always). Nothing when
// the executable's path is not absolute: a module is never looked up relative to the current
// folder.
std::vector<std::string> ModuleFolders(const std::string& executablePath,
                                       const std::string& relativeLibDir);

// Who owns a file or folder on the way to a module, and its mode bits (st_uid, st_mode).
struct PathOwnership {
  std::uint32_t owner = 0;
  std::uint32_t mode = 0;
};

// Why someone other than root or `user` could replace the file or folder `path` (the module, or
// a folder from it up to the root), or nothing. A folder anyone may write to is accepted only
// with the sticky bit set (as /tmp), where nobody can replace another's entries.
std::optional<std::string> OwnershipRefusal(const std::string& path, const PathOwnership& facts,
                                            std::uint32_t user);

// Why a module's answer is refused, or nothing when it is the one this program needs.
std::optional<std::string> ModuleRefusal(std::uint32_t interfaceVersion, const char* stamp,
                                         bool hasBackend, const std::string& ownStamp);

// "the window module PATH cannot be loaded: REASON".
std::string ModuleErrorText(const std::string& kind, const std::string& path,
                            const std::string& reason);

}  // namespace tavrel::platform

// Each module's one exported function.
extern "C" {
const tavrel::platform::WindowModuleInfo* tavrel_window_module();
const tavrel::platform::PrintModuleInfo* tavrel_print_module();
}
