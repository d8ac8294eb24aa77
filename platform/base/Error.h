// The program's own exceptions; the message is what the user is shown.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace tavrel::platform {

// The base of every exception the program throws. It keeps its message in a std::string rather
// than deriving from the library's std::runtime_error, whose message string brings a second
// string implementation into the Windows program (see app/win32/LibraryFaults.cpp).
class Error : public std::exception {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// An action the user called off while it waited (the window was closed): the handler ends where
// it is, and there is nothing to report.
class Cancelled : public Error {
 public:
  Cancelled() : Error("Cancelled by the user") {}
};

// A name or value handed to the framework that it cannot take: an unknown property, colour or
// handler, or a value of the wrong kind.
class InvalidArgument : public Error {
 public:
  using Error::Error;
};

}  // namespace tavrel::platform
