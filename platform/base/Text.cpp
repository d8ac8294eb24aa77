// UTF-8 to and from UTF-16 and code page 1252; outside bytes made valid UTF-8 and escaped for
// display.
#include "platform/base/Text.h"

#include <array>
#include <cstdint>
#include <utility>

namespace tavrel::platform {
namespace {

// Code page 1252 differs from Latin-1 only in 0x80-0x9F; 0 marks the five unassigned bytes.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Takes any value up to U+10FFFF and does not check for surrogates, so callers replace those
// first. U+00E9 becomes C3 A9, and U+1F600 becomes F0 9F 98 80.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The character whose UTF-8 sequence starts at `text[i]` and its length; nothing when no valid
// sequence starts there. Valid means shortest form, no surrogate, at most U+10FFFF.
std::optional<std::pair<std::uint32_t, std::size_t>> DecodeUtf8(std::string_view text,
                                                                std::size_t i) {
  // The caller must keep i below the text's size; the loops in this file test that before each
  // call.
  const auto lead = static_cast<unsigned char>(text[i]);
  const int extra = lead < 0x80             ? 0
                    : (lead & 0xE0) == 0xC0 ? 1
                    : (lead & 0xF0) == 0xE0 ? 2
                    : (lead & 0xF8) == 0xF0 ? 3
                                            : -1;
  if (extra < 0 || text.size() - i <= static_cast<std::size_t>(extra)) return std::nullopt;
  // The mask keeps 5, 4 or 3 payload bits for 1, 2 or 3 continuation bytes. F0 9F 98 80 starts
  // from 0 and grows through 0x1F and 0x7D8 to 0x1F600, with length 4.
  std::uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  // An overlong form ("\xC0\x80" for a zero, "\xC1\x81" for "A") is not UTF-8: each character
  // has one encoding, the shortest.
  constexpr std::uint32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kShortest[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return std::nullopt;
  return std::pair{cp, static_cast<std::size_t>(extra + 1)};
}

}  // namespace

char32_t CharFromAnsi(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  if (value < 0x80 || value >= 0xA0) return value;
  const char16_t mapped = kHigh[value - 0x80];
  return mapped ? mapped : value;
}

std::optional<char> AnsiFromChar(char32_t ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<char>(ch);
  // A 0 entry stands for the control character of its own position, so U+009D gives byte 0x9D. A
  // character of 0 cannot match such an entry by accident, because the line above has already
  // returned it.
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
    const auto decoded = DecodeUtf8(utf8, i);
    if (!decoded) return std::nullopt;
    const auto ansi = AnsiFromChar(decoded->first);
    if (!ansi) return std::nullopt;
    out += *ansi;
    i += decoded->second;
  }
  return out;
}

// Never fails, unlike Utf8ToAnsi. The reserve covers the whole result, since no sequence gives
// more units than it has bytes.
std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto decoded = DecodeUtf8(utf8, i);
    const std::uint32_t cp = decoded ? decoded->first : 0xFFFD;
    // After a bad byte only that byte is skipped, so decoding picks up again at the next valid
    // character. C0 80 therefore gives two replacement characters.
    i += decoded ? decoded->second : 1;
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      // The 20 bits left after subtracting 0x10000 are split into two tens. U+1F600 leaves 0xF600,
      // giving D83D and DE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string Utf8ToLatin1(std::string_view utf8) {
  std::string latin1;
  // Going through UTF-16 turns each malformed byte into U+FFFD, which then comes out as "?". Byte
  // values follow Latin-1, not code page 1252, so the euro sign is also "?".
  const std::u16string utf16 = Utf8ToUtf16(utf8);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    latin1 += unit <= 0xFF ? static_cast<char>(unit) : '?';
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size()) ++i;  // one "?" for a pair
  }
  return latin1;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    std::uint32_t cp = utf16[i];
    // Only a high surrogate directly followed by a low one forms a pair. A lone one of either kind
    // falls to the next branch, because UTF-8 cannot carry it.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      // The increment consumes the low half, so the loop does not see it again. D83D DE00 gives
      // 0x10000 + 0xF400 + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::size_t Utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto decoded = DecodeUtf8(utf8, i);
    // Has to count as Utf8ToUtf16 writes: two units for a character beyond the basic plane, one
    // for any other and for each malformed byte.
    units += decoded && decoded->first >= 0x10000 ? 2 : 1;
    i += decoded ? decoded->second : 1;
  }
  return units;
}

std::string ValidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    if (const auto decoded = DecodeUtf8(bytes, i)) {
      out.append(bytes.substr(i, decoded->second));
      i += decoded->second;
    } else {
      // Each bad byte grows to the three bytes EF BF BD, so the result can be longer than the
      // input.
      AppendUtf8(out, 0xFFFD);
      ++i;
    }
  }
  return out;
}

std::string EscapeControls(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string valid = ValidUtf8(text);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    // The result can be dereferenced unchecked because ValidUtf8 left only whole sequences and i
    // moves by their lengths. Passing the raw text here would break that.
    const auto [cp, length] = *DecodeUtf8(valid, i);
    i += length;
    if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp < 0x20 || cp == 0x7F) {
      // Two digits are enough below 0x80: the escape character 0x1B is shown as \x1B.
      out += {'\\', 'x', kHex[cp >> 4], kHex[cp & 0xF]};
    } else if (cp >= 0x80 && cp <= 0x9F) {
      out += {'\\', 'u', '0', '0', kHex[cp >> 4], kHex[cp & 0xF]};
    } else {
      AppendUtf8(out, cp);
    }
  }
  return out;
}

}  // namespace tavrel::platform
