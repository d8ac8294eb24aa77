// Win32 probes: the UTF-16 text that windows and interfaces give, as UTF-8 to print.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tavrel::test {

// Through the system's own converter, not the program's: the probes witness what it shows.
inline std::string Utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// A text ended by a null character, or none.
inline std::string Utf8(const wchar_t* text) {
  return text ? Utf8(std::wstring_view(text)) : "";
}

}  // namespace tavrel::test
