// The machine code: six hex digits taken from the serial number of the system volume.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

// The serial as two groups of four uppercase hex digits, "1A2B-3C4D".
std::string SerialText(std::uint32_t serial);

// The first four and the last two characters of the nine-character serial text.
std::string FingerprintFromSerialText(std::string_view serialText);

// SerialText followed by FingerprintFromSerialText: bits 31-16 and 7-0 of the serial.
std::string FingerprintFromSerial(std::uint32_t serial);

// The machine code of this computer; never fails (an unreadable volume gives "000000").
std::string GetMachineFingerprint();

}  // namespace tavrel
