// Conversions between the program's UTF-8 and the character set of the user's locale, with iconv.
#include "platform/os/linux/Charset.h"

#include "platform/base/Text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <memory>
#include <type_traits>

namespace tavrel::platform {
namespace {

struct IconvDeleter {
  void operator()(iconv_t converter) const { ::iconv_close(converter); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvDeleter>;

IconvHandle OpenConverter(const std::string& to, const std::string& from) {
  iconv_t converter = ::iconv_open(to.c_str(), from.c_str());
  return IconvHandle(converter == reinterpret_cast<iconv_t>(-1) ? nullptr : converter);
}

constexpr std::size_t kFailed = static_cast<std::size_t>(-1);
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool IsUtf8OrAscii(const std::string& charset) {
  return charset == "UTF-8" || charset == "ANSI_X3.4-1968";
}

// The byte count of the UTF-8 character that starts with `lead` (valid UTF-8 only).
std::size_t CharacterLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

}  // namespace

const std::string& LocaleCharset() {
  static const std::string charset = [] {
    std::setlocale(LC_CTYPE, "");
    return std::string(::nl_langinfo(CODESET));
  }();
  return charset;
}

std::string Utf8FromCharset(std::string_view text, const std::string& charset) {
  if (IsUtf8OrAscii(charset)) return ValidUtf8(text);
  const IconvHandle converter = OpenConverter("UTF-8", charset);
  if (!converter) return ValidUtf8(text);
  std::string input(text);
  char* in = input.data();
  std::size_t inLeft = input.size();
  std::string out;
  out.reserve(text.size() * 2);
  char buffer[256];
  while (inLeft > 0) {
    char* at = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = ::iconv(converter.get(), &in, &inLeft, &at, &outLeft);
    const int error = errno;
    out.append(buffer, static_cast<std::size_t>(at - buffer));
    if (result != kFailed || error == E2BIG) continue;
    // A byte that starts no character of the set (EILSEQ), or a character cut off at the end
    // (EINVAL): that byte is replaced, and the rest read again from the set's initial state.
    out += kReplacement;
    ++in;
    --inLeft;
    ::iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

std::string CharsetFromUtf8(std::string_view utf8, const std::string& charset) {
  std::string text = ValidUtf8(utf8);
  if (charset == "UTF-8") return text;
  const IconvHandle converter = OpenConverter(charset, "UTF-8");
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = CharacterLength(static_cast<unsigned char>(text[i]));
    std::string one = text.substr(i, length);
    i += length;
    // Without a converter (an unknown set), ASCII is what every set still shows right.
    if (!converter) {
      out += length == 1 ? one : "?";
      continue;
    }
    char converted[16];
    char* in = one.data();
    std::size_t inLeft = one.size();
    char* at = converted;
    std::size_t outLeft = sizeof converted;
    if (::iconv(converter.get(), &in, &inLeft, &at, &outLeft) == kFailed) {
      out += '?';
      ::iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    } else {
      out.append(converted, static_cast<std::size_t>(at - converted));
    }
  }
  if (converter) {
    // A stateful set (ISO-2022) returns to its initial shift state at the end.
    char tail[16];
    char* at = tail;
    std::size_t outLeft = sizeof tail;
    if (::iconv(converter.get(), nullptr, nullptr, &at, &outLeft) != kFailed)
      out.append(tail, static_cast<std::size_t>(at - tail));
  }
  return out;
}

}  // namespace tavrel::platform
