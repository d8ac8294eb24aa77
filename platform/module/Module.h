// The module loader's pure rules: where a module may come from, who must own it, which files can
// be a module at all, and which module's answer the program accepts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::platform {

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

// Why a module whose stamp is `stamp` (null: it carries none) is refused, or nothing when it is
// `ownStamp`; the stamp is read both from the module's file and from its entry point's answer.
std::optional<std::string> StampRefusal(const char* stamp, const std::string& ownStamp);

// Why a file whose first bytes are `head` and whose size is `fileSize` cannot be a module of
// this program, or nothing. The dynamic loader maps a file cut short without a word and the
// process dies of a bus error when it touches the missing part, so this is checked first.
// `head` must hold the program header table (the first 64 KiB do for any linker's output).
inline constexpr std::size_t kModuleHeadSize = 64 * 1024;
std::optional<std::string> ModuleImageFault(std::string_view head, std::uint64_t fileSize);

// "the window module PATH cannot be loaded: REASON".
std::string ModuleErrorText(const std::string& kind, const std::string& path,
                            const std::string& reason);

}  // namespace tavrel::platform
