// The clipboard keeper's servers, one per kind of display, and what they share; private to the
// keeper.
#pragma once

#include <functional>
#include <string>

namespace tavrel::platform {

// Each server connects to the display the environment names, takes its clipboard with `text`
// and calls `owned` once the display has given it the clipboard (false from `owned` ends the
// server). It then serves the text until another client takes the clipboard or the display
// ends, and returns true; false when it could not take the clipboard or `owned` said false.
bool ServeX11Clipboard(const std::string& text, const std::function<bool()>& owned);
bool ServeWaylandClipboard(const std::string& text, const std::function<bool()>& owned);

// The text (UTF-8) as ISO 8859-1, the X STRING target's encoding; a character it lacks becomes
// "?".
std::string Latin1(const std::string& utf8);

}  // namespace tavrel::platform
