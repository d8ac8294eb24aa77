// Keeping the text the window copied on an X display's clipboard after the program has ended,
// where no clipboard manager takes it over: the keeper process, and the window's side that starts
// it.
#pragma once

#include <string>

namespace tavrel::platform {

// Whether a clipboard manager holds the CLIPBOARD_MANAGER selection of the display DISPLAY
// names; it then takes the clipboard over from its owner as the owner leaves (Qt asks it to).
bool ClipboardManagerRuns();

// Starts the running program again with `keeperOption`, in a session of its own and with no
// terminal, hands it `text` and waits until it owns the clipboard; false when it did not.
bool StartClipboardKeeper(const char* keeperOption, const std::string& text);

// The keeper's side: reads the text from standard input, takes the clipboard, says so on
// standard input (a socket), and serves the text until another program takes the clipboard or
// the display ends. False when it could not take the clipboard.
bool ServeClipboardText();

}  // namespace tavrel::platform
