// A variable of the test process's environment, read, set, or set for one scope alone.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tavrel::test {

// A variable as the program's own reads see it; nothing when unset. Setting nothing removes it.
std::optional<std::string> GetVariable(const std::string& name);
void SetVariable(const std::string& name, const std::optional<std::string>& value);

// Sets or removes a variable for one scope and puts back what was there before.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)), old_(GetVariable(name_)) {
    SetVariable(name_, value);
  }
  // A null VALUE removes the variable.
  ScopedEnvironment(std::string name, const char* value)
      : ScopedEnvironment(std::move(name),
                          value ? std::optional<std::string>(value) : std::nullopt) {}
  ~ScopedEnvironment() { SetVariable(name_, old_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace tavrel::test
