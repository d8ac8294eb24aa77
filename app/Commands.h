// What the command-line options print.
#pragma once

#include "app/CommandLine.h"
#include "platform/os/Volume.h"

#include <string>

namespace tavrel {

// The text an option prints (UTF-8, every value from outside with its control characters
// escaped), for every command but Window.
std::string CommandOutput(Command command);

// What --details prints for the volume that `windir` (UTF-8 text) leads to.
std::string DetailsText(const std::string& windir, const platform::VolumeDetails& volume);

}  // namespace tavrel
