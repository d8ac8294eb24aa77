// The window module's part in the sanitizer build's leak check at exit.
#pragma once

namespace tavrel::platform {

// In a build under AddressSanitizer, keeps every library loaded so far loaded until the process
// ends; elsewhere does nothing. Called before Qt is torn down: libraries Qt loads and unloads
// behind the window (a graphics driver) may leave memory that only their own globals point to,
// which the leak check at exit would otherwise see as leaked by a frame it cannot name.
void KeepLibrariesForLeakCheck();

}  // namespace tavrel::platform
