// The Wayland side of keeping the clipboard: the keeper's server for the selection, through the
// data-control protocol.
#pragma once

#include <functional>
#include <string>

namespace tavrel::platform {

// Connects to the compositor the environment names, takes its selection with `text` and calls
// `owned` once the compositor has given it the selection (false from `owned` ends the server).
// It then serves the text until another client takes the selection or the compositor ends, and
// returns true; false when it could not take the selection (a compositor without the
// data-control protocol) or `owned` said false.
bool ServeWaylandClipboard(const std::string& text, const std::function<bool()>& owned);

}  // namespace tavrel::platform
