// The program's UTF-8 text to and from the UTF-16 of Windows' Unicode ("W") calls.
#pragma once

#include "platform/base/Text.h"

#include <string>
#include <string_view>

namespace tavrel::platform {

// The shared converters rather than MultiByteToWideChar(CP_UTF8): Windows XP's drops invalid
// bytes without a trace, where these give U+FFFD on every version, as the Linux program does.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");

inline std::wstring Wide(std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  return std::wstring(units.begin(), units.end());
}

inline std::wstring Wide(std::u16string_view units) {
  return std::wstring(units.begin(), units.end());
}

inline std::string FromWide(std::wstring_view wide) {
  return Utf16ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

}  // namespace tavrel::platform
