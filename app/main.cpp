// The program's entry point.
#include "fingerprint/Fingerprint.h"

#include <cstdio>

int main() {
  std::puts(tavrel::GetMachineFingerprint().c_str());
  return 0;
}
