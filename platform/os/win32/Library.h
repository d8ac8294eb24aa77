// A system library loaded at run time rather than imported, freed when its owner goes.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace tavrel::platform {

struct LibraryDeleter {
  void operator()(HMODULE library) const { ::FreeLibrary(library); }
};
using LibraryHandle = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryDeleter>;

}  // namespace tavrel::platform
