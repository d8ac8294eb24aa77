// The X11 side of keeping the clipboard: whether a clipboard manager will keep it, and the
// keeper's server for the CLIPBOARD selection.
#pragma once

#include <functional>
#include <string>

namespace tavrel::platform {

// Whether a clipboard manager holds the CLIPBOARD_MANAGER selection of the X display DISPLAY
// names; it then takes the clipboard over from its owner as the owner leaves (Qt asks it to).
bool ClipboardManagerRuns();

// Connects to the X display the environment names, takes its CLIPBOARD selection with `text`
// and calls `owned` once the display has given it the selection (false from `owned` ends the
// server). It then serves the text until another client takes the selection or the display
// ends, and returns true; false when it could not take the selection or `owned` said false.
bool ServeX11Clipboard(const std::string& text, const std::function<bool()>& owned);

}  // namespace tavrel::platform
