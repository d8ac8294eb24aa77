// The exception the platform services raise; its message is what the user is shown.
#pragma once

#include <stdexcept>
#include <string>

namespace tavrel::platform {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tavrel::platform
