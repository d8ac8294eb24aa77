// Stored form descriptions, kept as RCDATA resources named after their form class.
#include "platform/os/Resources.h"

#include <windows.h>

namespace tavrel::platform {

std::optional<std::string> FormDescription(std::string_view className) {
  const std::string name(className);
  HRSRC resource = ::FindResourceA(nullptr, name.c_str(), MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!resource) return std::nullopt;
  // Resource memory belongs to the loaded module; it needs no freeing.
  HGLOBAL loaded = ::LoadResource(nullptr, resource);
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  if (!data) return std::nullopt;
  return std::string(static_cast<const char*>(data), ::SizeofResource(nullptr, resource));
}

}  // namespace tavrel::platform
