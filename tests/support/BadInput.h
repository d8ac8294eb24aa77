// What the bad-input tests (tests/test_bad_input.cpp) need of the platform they run on: its
// environment, the windir values to try with the machine codes they must give, and where a
// computer rename leaves the new name.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavrel::test {

// A variable of this process's environment as the program's own reads see it; nothing when
// unset. Setting nothing removes it.
std::optional<std::string> GetVariable(const std::string& name);
void SetVariable(const std::string& name, const std::optional<std::string>& value);

// Sets or removes a variable for one scope and puts back what was there before.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)), old_(GetVariable(name_)) {
    SetVariable(name_, value);
  }
  ~ScopedVariable() { SetVariable(name_, old_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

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
