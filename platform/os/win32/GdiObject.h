// Owned GDI objects (fonts, pens, brushes, bitmaps), deleted when their owner lets go of them.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace tavrel::platform {

struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const { ::DeleteObject(object); }
};

// A font the program made; it must no longer be selected into a device context when it goes.
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;

}  // namespace tavrel::platform
