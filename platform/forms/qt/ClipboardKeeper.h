// Keeping the text the window copied on the display's clipboard after the program has ended,
// where nothing else keeps it: the keeper process, and the window's side that starts it.
#pragma once

#include "platform/os/linux/UniqueFd.h"

#include <string>

namespace tavrel::platform {

// The kinds of display a keeper serves; each is one byte on the way to the keeper.
enum class ClipboardDisplay : char { X11 = 'x', Wayland = 'w' };

// The file this module was loaded from, open for the keeper to load: by the time the window
// closes an upgrade may have put another build's module at its path. Opened as the window
// starts, just after the module's loading; a keeper refuses a file of another build all the same.
UniqueFd OpenOwnModule();

// Starts the running program again with `keeperOption` and the window module `module` (from
// OpenOwnModule), in a session of its own and with no terminal, named as this process is, hands
// it `text` and the kind of display and waits until it owns the clipboard; false when it did not
// (a Wayland compositor without the data-control protocol gives no client without a window the
// clipboard).
bool StartClipboardKeeper(const char* keeperOption, const UniqueFd& module,
                          ClipboardDisplay display, const std::string& text);

// The keeper's side: reads the kind of display and the text from standard input, takes the
// clipboard, says so on standard input (a socket), and serves the text until another program
// takes the clipboard or the display ends. False when it could not take the clipboard.
bool RunClipboardKeeper();

}  // namespace tavrel::platform
