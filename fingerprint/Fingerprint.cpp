// The machine code: formatting of the volume serial and the wiring to the platform.
#include "fingerprint/Fingerprint.h"

#include "platform/os/System.h"
#include "platform/os/Volume.h"

namespace tavrel {

std::string SerialText(std::uint32_t serial) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text(9, '-');
  for (int i = 0; i < 8; ++i) {
    const int position = i < 4 ? i : i + 1;  // skip the hyphen between the halves
    text[position] = kHex[(serial >> (28 - 4 * i)) & 0xF];
  }
  return text;
}

std::string FingerprintFromSerialText(std::string_view serialText) {
  std::string code(serialText.substr(0, 4));
  if (serialText.size() >= 2) code += serialText.substr(serialText.size() - 2);
  return code;
}

std::string FingerprintFromSerial(std::uint32_t serial) {
  return FingerprintFromSerialText(SerialText(serial));
}

std::string GetMachineFingerprint() {
  const std::string windir = platform::EnvironmentVariable("windir");
  return FingerprintFromSerial(platform::VolumeSerial(platform::SystemVolumeRoot(windir)));
}

}  // namespace tavrel
