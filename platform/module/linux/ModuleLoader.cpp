// Opening the program's modules with dlopen, from absolute paths in its own installation only.
#include "platform/module/linux/ModuleLoader.h"

#include "platform/base/Error.h"
#include "platform/formats/Elf.h"
#include "platform/os/System.h"

#include "platform/os/linux/BoundedRead.h"
#include "platform/os/linux/UniqueFd.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace tavrel::platform {
namespace {

// Set by the build: the version and interface digest, and the install's module folder relative
// to the executable's.
constexpr char kOwnStamp[] = TAVREL_MODULE_STAMP;
constexpr char kRelativeModuleDir[] = TAVREL_MODULE_DIR;

bool IsFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Why the module at `path` could have been put there or changed by someone other than root or
// the user who runs the program, or nothing; `resolved` receives the path with every symbolic
// link resolved, which is what gets loaded, so a link changed after the check loads nothing new.
// The dynamic loader runs a library's constructors while it opens it, so this is checked before.
std::optional<std::string> TrustFault(const std::string& path, std::string& resolved) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::string(std::strerror(errno));
  resolved = real.get();
  const auto user = static_cast<std::uint32_t>(::geteuid());
  // The module, then each folder above it, up to the root.
  for (std::string step = resolved;;) {
    struct stat status {};
    if (::lstat(step.c_str(), &status) != 0) return step + ": " + std::strerror(errno);
    const PathOwnership facts{static_cast<std::uint32_t>(status.st_uid),
                              static_cast<std::uint32_t>(status.st_mode)};
    if (auto refusal = OwnershipRefusal(step, facts, user)) return refusal;
    if (step == "/") return std::nullopt;
    const auto slash = step.rfind('/');
    step = slash == 0 ? "/" : step.substr(0, slash);
  }
}

// The stamp in the stamp section of the module file `fd`, up to its first null byte; absent when
// the file has no such section or it cannot be read.
std::optional<std::string> FileStamp(const UniqueFd& fd, std::uint64_t fileSize) {
  const ReadAt read = [&](std::uint64_t offset, std::size_t size, void* out) {
    if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
        ::lseek(fd.get(), static_cast<off_t>(offset), SEEK_SET) < 0)
      return false;
    const ReadResult bytes = ReadAll(fd, size);
    if (bytes.error || bytes.bytes.size() != size) return false;
    std::memcpy(out, bytes.bytes.data(), size);
    return true;
  };
  const auto section = FindElfSection(read, fileSize, TAVREL_MODULE_STAMP_SECTION);
  // A stamp is a version, a digest and a few compiler flags; more is no stamp of this program.
  constexpr std::uint64_t kMaxStampSize = 1024;
  if (!section || section->size > kMaxStampSize) return std::nullopt;
  std::string stamp(static_cast<std::size_t>(section->size), '\0');
  if (!read(section->offset, stamp.size(), stamp.data())) return std::nullopt;
  return stamp.substr(0, stamp.find('\0'));
}

// What ModuleImageFault finds in the file at `path`, then whether the stamp written in it is this
// program's, read before the module is loaded.
std::optional<std::string> FileFault(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (!fd || ::fstat(fd.get(), &status) != 0) return std::string(std::strerror(errno));
  const auto fileSize = static_cast<std::uint64_t>(status.st_size);
  const ReadResult head = ReadAll(fd, kModuleHeadSize);
  if (head.error) return std::string(std::strerror(head.error));
  if (auto fault = ModuleImageFault(head.bytes, fileSize)) return fault;
  const auto stamp = FileStamp(fd, fileSize);
  return StampRefusal(stamp ? stamp->c_str() : nullptr, kOwnStamp);
}

// The path of `fileName` in the program's module folders. Raises Error when it is in none.
std::string FoundModulePath(const char* kind, const std::string& fileName) {
  const auto folders = ModuleFolders(ExecutablePath(), kRelativeModuleDir);
  if (folders.empty())
    throw Error(ModuleErrorText(kind, fileName, "the program's own folder cannot be found"));
  for (const auto& folder : folders) {
    if (std::string candidate = folder + "/" + fileName; IsFile(candidate)) return candidate;
  }
  std::string reason = "it is missing";
  if (folders.size() > 1) reason += " (and not in " + folders[1] + " either)";
  throw Error(ModuleErrorText(kind, folders.front() + "/" + fileName, reason));
}

// dlopen's last error without the path it starts with, which the message names already.
std::string LoaderError(const std::string& path) {
  std::string reason = ::dlerror();
  if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
  return reason;
}

}  // namespace

OpenedModule OpenModule(const char* kind, const std::string& fileName) {
  const std::string path = FoundModulePath(kind, fileName);
  std::string resolved;
  if (auto fault = TrustFault(path, resolved)) throw Error(ModuleErrorText(kind, path, *fault));
  if (auto fault = FileFault(resolved)) throw Error(ModuleErrorText(kind, path, *fault));
  // An absolute path: dlopen searches nothing, neither LD_LIBRARY_PATH nor the current folder.
  void* handle = ::dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw Error(ModuleErrorText(kind, path, LoaderError(resolved)));
  return OpenedModule(kind, path, handle);
}

ModuleFile FindModule(const char* kind, const std::string& fileName) {
  const std::string path = FoundModulePath(kind, fileName);
  std::string resolved;
  if (auto fault = TrustFault(path, resolved)) throw Error(ModuleErrorText(kind, path, *fault));
  UniqueFd fd(::open(resolved.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw Error(ModuleErrorText(kind, path, std::string(std::strerror(errno))));
  // What is checked is what was opened: the descriptor's file, read through a name of its own.
  if (auto fault = FileFault("/proc/self/fd/" + std::to_string(fd.get())))
    throw Error(ModuleErrorText(kind, path, *fault));
  return ModuleFile(path, std::move(fd));
}

OpenedModule OpenModule(const char* kind, const ModuleFile& file) {
  // The loader opens the held file by this name, which stays that file whatever its path holds.
  const std::string opened = "/proc/self/fd/" + std::to_string(file.Fd());
  void* handle = ::dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw Error(ModuleErrorText(kind, file.Path(), LoaderError(opened)));
  return OpenedModule(kind, file.Path(), handle);
}

OpenedModule::~OpenedModule() {
  if (handle_) ::dlclose(handle_);
}

void* OpenedModule::Function(const char* name) const {
  void* function = ::dlsym(handle_, name);
  if (!function)
    throw Error(ModuleErrorText(kind_, path_, std::string("it has no entry point ") + name));
  return function;
}

OpenedModule OpenHandedModule(const char* kind, int fd) {
  // The loader opens it by this name, which stays the handed file whatever its path holds now.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0)
    throw Error(ModuleErrorText(kind, path, std::string(std::strerror(errno))));
  if (!S_ISREG(status.st_mode)) throw Error(ModuleErrorText(kind, path, "it is not a file"));
  const PathOwnership facts{static_cast<std::uint32_t>(status.st_uid),
                            static_cast<std::uint32_t>(status.st_mode)};
  if (auto refusal = OwnershipRefusal(path, facts, static_cast<std::uint32_t>(::geteuid())))
    throw Error(ModuleErrorText(kind, path, *refusal));
  // The handed descriptor shares its position with the window's, so the head is read from a
  // descriptor of the loader's own.
  if (auto fault = FileFault(path)) throw Error(ModuleErrorText(kind, path, *fault));
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw Error(ModuleErrorText(kind, path, ::dlerror()));
  // The descriptor stays open, as the loaded module is known by its name, but goes to no program
  // the process starts.
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return OpenedModule(kind, path, handle);
}

void CheckModuleAnswer(const char* kind, const std::string& path, std::uint32_t interfaceVersion,
                       const char* stamp, bool hasBackend) {
  if (auto refusal = ModuleRefusal(interfaceVersion, stamp, hasBackend, kOwnStamp))
    throw Error(ModuleErrorText(kind, path, *refusal));
}

}  // namespace tavrel::platform
