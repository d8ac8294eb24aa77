// What the Windows spooler's error codes say of the print server behind a printer.
#pragma once

#include "platform/print/Device.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tavrel::platform::print {

// The answer for a job that could not start on `printer` (its name as the system gives it) with
// the system's error code `error`, when that code means that the printer's server, the SERVER
// of "\\SERVER\printer", cannot be reached or does not answer; nothing for any other cause, and
// for a printer of this computer.
std::optional<StartAnswer> SpoolerServerFault(const std::string& printer, std::uint32_t error);

}  // namespace tavrel::platform::print
