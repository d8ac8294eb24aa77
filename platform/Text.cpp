// Code page 1252 to and from UTF-8.
#include "platform/Text.h"

#include <array>
#include <cstdint>

namespace tavrel::platform {
namespace {

// Code page 1252 differs from Latin-1 only in 0x80-0x9F; 0 marks the five unassigned bytes.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Three bytes are enough here, because CharFromAnsi yields nothing above U+2122. U+20AC becomes E2
// 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

char32_t CharFromAnsi(char byte) {
  // A plain char may be signed, and without the cast a byte from 0x80 up could turn negative and
  // pass the next test as ASCII.
  const auto value = static_cast<unsigned char>(byte);
  if (value < 0x80 || value >= 0xA0) return value;
  const char16_t mapped = kHigh[value - 0x80];
  return mapped ? mapped : value;
}

std::optional<char> AnsiFromChar(char32_t ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<char>(ch);
  // Inverts the table by search. The second test takes the unassigned bytes: U+0081 meets the 0 at
  // index 1 and gives 0x81, whereas U+0080 meets the euro sign at index 0 and gives nothing.
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == ch || (kHigh[i] == 0 && ch == 0x80 + i)) return static_cast<char>(0x80 + i);
  return std::nullopt;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (const char ch : ansi) AppendUtf8(out, CharFromAnsi(ch));
  return out;
}

std::optional<std::string> Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int extra = lead < 0x80             ? 0
                      : (lead & 0xE0) == 0xC0 ? 1
                      : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3
                                              : -1;
    // The remaining length is checked before any continuation byte is read, so a sequence cut off
    // by the end of the text stops here.
    if (extra < 0 || utf8.size() - i <= static_cast<std::size_t>(extra)) return std::nullopt;
    // The mask strips the length bits from the lead byte. For E2 82 AC it leaves 0x02, which the
    // loop takes through 0x82 to 0x20AC, and that becomes byte 0x80.
    std::uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (next & 0x3F);
    }
    // An overlong form ("\xC0\x80" for a zero, "\xC1\x81" for "A") is not UTF-8: each character
    // has one encoding, the shortest.
    constexpr std::uint32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kShortest[extra]) return std::nullopt;
    // Surrogates and values beyond U+10FFFF need no test of their own, since no table entry
    // matches them.
    const auto ansi = AnsiFromChar(cp);
    if (!ansi) return std::nullopt;
    out += *ansi;
    i += extra + 1;
  }
  return out;
}

}  // namespace tavrel::platform
