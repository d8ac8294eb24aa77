// The module loader's pure rules: where modules may come from, which files can be one, and which
// ones are accepted.
#include "platform/module/Module.h"

#include "platform/formats/Elf.h"
#include "platform/module/ModuleInfo.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>

namespace tavrel::platform {
namespace {

// `path` with "." and ".." components resolved lexically; the executable's path comes from the
// kernel with every symbolic link already resolved, so this names the same folder.
std::string Normalized(const std::string& path) {
  // Empty components vanish too, so leading, doubled and trailing slashes make no difference, and
  // ".." at the root is ignored. "/opt/app/bin/../lib//x" leaves opt, app, lib, x and gives
  // "/opt/app/lib/x".
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The last component has no slash after it: `find` gives npos, `min` turns that into the path's
  // size, and `start` becomes size + 1, which ends the loop.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result;
  for (const auto& part : parts) result += "/" + part;
  return result.empty() ? "/" : result;
}

}  // namespace

std::vector<std::string> ModuleFolders(const std::string& executablePath,
                                       const std::string& relativeLibDir) {
  if (executablePath.empty() || executablePath.front() != '/') return {};
  // For an executable directly under the root, such as "/app", the part before the slash is empty
  // and Normalized turns it into "/".
  const std::string folder = Normalized(executablePath.substr(0, executablePath.rfind('/')));
  std::vector<std::string> folders{folder};
  // The slash is part of the comparison, so "/usr/bin" matches but "/usr/sbin" does not.
  const bool inBin = folder.size() >= 4 && folder.compare(folder.size() - 4, 4, "/bin") == 0;
  const bool absolute = !relativeLibDir.empty() && relativeLibDir.front() == '/';
  if (!relativeLibDir.empty() && (inBin || absolute)) {
    // With the folder "/usr/bin", "../lib/app" becomes "/usr/lib/app".
    const std::string lib =
        Normalized(relativeLibDir.front() == '/' ? relativeLibDir : folder + "/" + relativeLibDir);
    // A folder is listed once; the loader takes a second entry as another place it searched and
    // names it in its error.
    if (lib != folder) folders.push_back(lib);
  }
  return folders;
}

std::optional<std::string> ModuleRefusal(std::uint32_t interfaceVersion, const char* stamp,
                                         bool hasBackend, const std::string& ownStamp) {
  // The version is compared before `stamp` is dereferenced, because a module of another version
  // may keep something else in that place.
  if (interfaceVersion != kModuleInterfaceVersion)
    return "it was built for interface version " + std::to_string(interfaceVersion) +
           ", this program needs version " + std::to_string(kModuleInterfaceVersion);
  if (auto refusal = StampRefusal(stamp, ownStamp)) return refusal;
  if (!hasBackend) return std::string("it provides nothing");
  return std::nullopt;
}

std::optional<std::string> StampRefusal(const char* stamp, const std::string& ownStamp) {
  // Null is tested first, since a std::string can be neither compared with nor built from a null
  // pointer. The comparison is of the characters, not the addresses.
  if (stamp && ownStamp == stamp) return std::nullopt;
  return "it belongs to another build of the program (" + std::string(stamp ? stamp : "no stamp") +
         ", this program is " + ownStamp + ")";
}

std::optional<std::string> OwnershipRefusal(const std::string& path, const PathOwnership& facts,
                                            std::uint32_t user) {
  constexpr std::uint32_t kGroupWrite = 0020, kOthersWrite = 0002, kSticky = 01000;
  constexpr std::uint32_t kTypeMask = 0170000, kFolder = 0040000;
  // The owner comes before the mode bits, because an owner can change the mode at will.
  if (facts.owner != 0 && facts.owner != user)
    return path + " belongs to user " + std::to_string(facts.owner) + ", not to root or to user " +
           std::to_string(user) + " who runs the program";
  // A folder with the sticky bit lets others add entries but not replace those of its owners.
  const bool stickyFolder = (facts.mode & kTypeMask) == kFolder && (facts.mode & kSticky);
  // A folder of mode 041777 passes both tests, while one of mode 040775 is refused for its group
  // bit. The sticky bit excuses folders only, not the module file itself.
  if ((facts.mode & kOthersWrite) && !stickyFolder) return path + " can be written by anyone";
  if ((facts.mode & kGroupWrite) && !stickyFolder) return path + " can be written by its group";
  return std::nullopt;
}

std::string ModuleErrorText(const std::string& kind, const std::string& path,
                            const std::string& reason) {
  return "the " + kind + " module " + path + " cannot be loaded: " + reason;
}

std::optional<std::string> ModuleImageFault(std::string_view head, std::uint64_t fileSize) {
  constexpr bool kOwnWide = sizeof(void*) == 8;
  constexpr bool kOwnBigEndian = std::endian::native == std::endian::big;
  if (head.size() < ElfHeaderSize(kOwnWide)) return "it is too short to be a library";
  if (!HasElfMagic(head)) return "it is not a library";
  // Another class, byte order or type the dynamic loader would refuse.
  const auto header = ParseElfHeader(head);
  // `header` is tested first, as the later operands dereference it.
  if (!header || header->wide != kOwnWide || header->bigEndian != kOwnBigEndian ||
      header->type != kElfSharedObject)
    return "it is not a library of this program's kind";
  // The loader reads the table with this program's own entry layout.
  const auto segments = header->segmentEntrySize == ElfSegmentEntrySize(kOwnWide) &&
                                header->segmentCount > 0 &&
                                header->segmentTableOffset <= head.size()
                            ? ParseElfSegments(head.substr(header->segmentTableOffset), *header)
                            : std::nullopt;
  // This also covers a table that starts beyond `head`: the offset is compared before `substr`,
  // which throws when its start lies past the end.
  if (!segments) return "its program headers are damaged";
  std::uint64_t needed = 0;
  for (const ElfSegment& segment : *segments) {
    if (segment.type != kElfLoadSegment && segment.type != kElfDynamicSegment) continue;
    // A wrapped sum would come out small and let a damaged file pass as complete.
    if (segment.fileSize > UINT64_MAX - segment.offset) return "its program headers are damaged";
    needed = std::max(needed, segment.offset + segment.fileSize);
  }
  // `needed` is the furthest end of the segments looked at: ends at 5096 and 8792 need 8792 bytes,
  // so a file of 8000 is refused. A longer file is accepted, since data may follow the last
  // segment.
  if (needed > fileSize)
    return "it is cut short: " + std::to_string(fileSize) + " of its " + std::to_string(needed) +
           " bytes are there";
  return std::nullopt;
}

}  // namespace tavrel::platform
