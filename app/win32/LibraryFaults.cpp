// The Windows program's own versions of the C++ library's fault helpers, which keep the library's
// exception classes and message formatting out of the executable (about 130 KB of it).
//
// They replace libstdc++'s at link time, so they belong to the Windows executable alone, never to
// the libraries the tests share with it: a test program linking the library's own would get
// duplicate definitions. The library defines all its __throw_* helpers in one object file;
// should a later change make it need one not defined here, that object comes along and the link
// fails, naming the duplicates.
#include "platform/base/Error.h"

#include <bits/functexcept.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using tavrel::platform::Error;

// The library's texts name the function that failed ("basic_string::_M_create").
[[noreturn]] void Fail(std::string_view where) {
  throw Error("Internal error (" + std::string(where) + ")");
}

}  // namespace

namespace __gnu_cxx {

// The library's default handler demangles the type of an uncaught exception and prints it with
// printf, for a console that a windowed program has not got.
void __verbose_terminate_handler() {
  std::abort();
}

}  // namespace __gnu_cxx

namespace std {

void __throw_bad_alloc() {
  Fail("out of memory");
}
void __throw_bad_array_new_length() {
  Fail("array too long");
}
void __throw_bad_function_call() {
  Fail("empty function called");
}
void __throw_length_error(const char* what) {
  Fail(what);
}
void __throw_logic_error(const char* what) {
  Fail(what);
}
// The format's arguments are positions, of no use to the user; the function's name is kept.
void __throw_out_of_range_fmt(const char* format, ...) {
  const std::string_view text(format);
  Fail(text.substr(0, text.find(": ")));
}

}  // namespace std
