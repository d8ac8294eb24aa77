// What the bad-input tests (tests/unit/test_bad_input.cpp) need of the platform they run on: the
// windir values to try with the machine codes they must give, and where a
// computer rename leaves the new name.
#pragma once

#include "tests/support/ScopedEnvironment.h"

#include <optional>
#include <string>
#include <vector>

namespace tavrel::test {

struct WindirCase {
  std::string what;
  std::string windir;
  std::string root;  // what the volume query is given
  std::string code;  // the machine code
};

// This platform's rules for odd windir values.
std::vector<WindirCase> WindirCases();

// Whether a computer rename waits for the system's next start (Windows) instead of taking
// effect at once (Linux, where the tests may not make it outside a private namespace).
bool RenameWaitsForRestart();
// The name a rename stored for the next start; nothing when none is stored.
std::optional<std::string> PendingComputerName();
// Stores NAME as the pending name, or removes the pending name (nothing).
void SetPendingComputerName(const std::optional<std::string>& name);

}  // namespace tavrel::test
