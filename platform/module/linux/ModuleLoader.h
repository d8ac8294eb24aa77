// Loading a module of the Linux program (its window or its printing) with dlopen, from the
// program's own installation only, and checking the answer of its entry point.
#pragma once

#include "platform/base/Error.h"
#include "platform/module/Module.h"
#include "platform/module/ModuleInfo.h"
#include "platform/os/linux/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tavrel::platform {

// An opened module; closed again when dropped before Keep().
class OpenedModule {
 public:
  OpenedModule(const char* kind, std::string path, void* handle)
      : kind_(kind), path_(std::move(path)), handle_(handle) {}
  OpenedModule(const OpenedModule&) = delete;
  OpenedModule& operator=(const OpenedModule&) = delete;
  ~OpenedModule();

  const std::string& Path() const { return path_; }
  // The exported function `name`; raises Error when there is none.
  void* Function(const char* name) const;
  // An accepted module stays loaded until the process ends; Qt cannot be unloaded safely anyway.
  void Keep() { handle_ = nullptr; }

 private:
  const char* kind_;
  std::string path_;
  void* handle_;
};

// Finds `fileName` in the program's module folders, checks who could have changed it and that it
// is whole, and opens it. Raises Error with ModuleErrorText's message (`kind` names the module in
// it: "window", "printing") when it is missing, untrusted or damaged.
OpenedModule OpenModule(const char* kind, const std::string& fileName);

// A module file found in the program's module folders and checked as OpenModule checks one, held
// open so that what is loaded later is this very file, whatever its path holds by then (an
// upgrade while the window is open puts another build's there).
class ModuleFile {
 public:
  ModuleFile(std::string path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  // Where it was found, as the messages name it.
  const std::string& Path() const { return path_; }
  int Fd() const { return fd_.get(); }

 private:
  std::string path_;
  UniqueFd fd_;
};

// Finds and checks `fileName` as OpenModule does, and keeps it open without loading it. Raises
// Error as OpenModule does.
ModuleFile FindModule(const char* kind, const std::string& fileName);

// Loads a module found by FindModule from its open file. Raises Error as OpenModule does.
OpenedModule OpenModule(const char* kind, const ModuleFile& file);

// Opens the module this process was handed open on descriptor `fd` by the process that loaded
// it: the window hands its own to the clipboard keeper it starts, since by then its path may
// hold another build's (an upgrade while the window was open). The file is checked as
// OpenModule checks one; the folders it was found in were checked when the window loaded it.
OpenedModule OpenHandedModule(const char* kind, int fd);

// Raises Error when a module's answer is not the one this program needs.
void CheckModuleAnswer(const char* kind, const std::string& path, std::uint32_t interfaceVersion,
                       const char* stamp, bool hasBackend);

// The backend of a module's answer after CheckModuleAnswer; `path` is "(linked in)" for a backend
// a test program links instead of loading its module.
template <class Backend>
Backend& AcceptModule(const char* kind, const std::string& path, const ModuleInfo<Backend>* info) {
  if (!info) throw Error(ModuleErrorText(kind, path, "its entry point answered nothing"));
  CheckModuleAnswer(kind, path, info->interfaceVersion, info->stamp, info->backend != nullptr);
  return *info->backend;
}

// Calls the entry point `entryName` of an opened module and keeps it when its answer is
// accepted.
template <class Backend>
Backend& LoadModule(const char* kind, OpenedModule& module, const char* entryName) {
  using Entry = const ModuleInfo<Backend>* (*)();
  const auto entry = reinterpret_cast<Entry>(module.Function(entryName));
  Backend& backend = AcceptModule(kind, module.Path(), entry());
  module.Keep();
  return backend;
}

// Opens the module `fileName` and loads it as above.
template <class Backend>
Backend& LoadModule(const char* kind, const std::string& fileName, const char* entryName) {
  OpenedModule module = OpenModule(kind, fileName);
  return LoadModule<Backend>(kind, module, entryName);
}

}  // namespace tavrel::platform
