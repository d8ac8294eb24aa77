// The os-release file of a Linux system: a reader for its shell-style assignments.
#include "platform/formats/OsRelease.h"

#include <optional>

namespace tavrel {
namespace {

bool IsKeyStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsKeyChar(char c) {
  return IsKeyStart(c) || (c >= '0' && c <= '9');
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// A control character has no place in a one-line name; a line carrying one is not used.
bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// The C1 controls U+0080 to U+009F, in UTF-8 the two bytes C2 80 to C2 9F (C2 only ever starts a
// character, so no other reading of the bytes holds that pair). A terminal obeys them as it obeys
// ESC sequences: U+009B starts one by itself.
bool HasC1Control(std::string_view utf8) {
  for (std::size_t i = 0; i + 1 < utf8.size(); ++i) {
    const auto next = static_cast<unsigned char>(utf8[i + 1]);
    if (static_cast<unsigned char>(utf8[i]) == 0xC2 && next >= 0x80 && next <= 0x9F) return true;
  }
  return false;
}

// Characters the shell gives a meaning of its own when they stand unquoted: a value using one
// outside quotes is not a plain assignment.
bool IsShellSpecial(char c) {
  switch (c) {
    case '$':
    case '`':
    case ';':
    case '&':
    case '|':
    case '<':
    case '>':
    case '(':
    case ')':
    case '*':
    case '?':
    case '[':
    case ']':
    case '{':
    case '}':
      return true;
    default:
      return false;
  }
}

// The value after "KEY=" as the shell would read it: quoted and unquoted runs joined, up to the
// first blank outside quotes; after that only blanks and a comment may follow. Nothing when the
// line is not a sound assignment (an unclosed quote, a second word, a character the shell would
// expand).
std::optional<std::string> ParseValue(std::string_view rest) {
  std::string value;
  std::size_t i = 0;
  // In an assignment the shell expands an unquoted "~" at the value's start and after each
  // unquoted ":" (NAME=~root is /root), as it does for PATH.
  bool tildeExpands = true;
  while (i < rest.size() && !IsBlank(rest[i])) {
    const char c = rest[i];
    if (IsControl(c)) return std::nullopt;
    if (c == '~' && tildeExpands) return std::nullopt;
    tildeExpands = c == ':';
    if (c == '\'') {
      const auto close = rest.find('\'', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      for (const char q : rest.substr(i + 1, close - i - 1))
        if (IsControl(q)) return std::nullopt;
      value += rest.substr(i + 1, close - i - 1);
      i = close + 1;
    } else if (c == '"') {
      ++i;
      for (;;) {
        if (i >= rest.size()) return std::nullopt;
        const char q = rest[i];
        if (q == '"') break;
        if (IsControl(q)) return std::nullopt;
        // Inside double quotes a backslash escapes only these; elsewhere it stays itself.
        if (q == '\\' && i + 1 < rest.size() &&
            std::string_view("$\"\\`").find(rest[i + 1]) != std::string_view::npos) {
          value += rest[i + 1];
          i += 2;
          continue;
        }
        if (q == '$' || q == '`') return std::nullopt;  // an expansion, not a literal
        value += q;
        ++i;
      }
      ++i;
    } else if (c == '\\') {
      if (i + 1 >= rest.size() || IsControl(rest[i + 1])) return std::nullopt;
      value += rest[i + 1];
      i += 2;
    } else if (IsShellSpecial(c)) {
      return std::nullopt;
    } else {
      value += c;
      ++i;
    }
  }
  while (i < rest.size() && IsBlank(rest[i])) ++i;
  if (i < rest.size() && rest[i] != '#') return std::nullopt;
  if (HasC1Control(value)) return std::nullopt;
  return value;
}

}  // namespace

std::map<std::string, std::string> ParseOsRelease(std::string_view text) {
  std::map<std::string, std::string> fields;
  if (text.find('\0') != std::string_view::npos) return fields;
  while (!text.empty()) {
    const auto newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // written on Windows
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    if (line.empty() || line.front() == '#' || !IsKeyStart(line.front())) continue;
    std::size_t keyEnd = 1;
    while (keyEnd < line.size() && IsKeyChar(line[keyEnd])) ++keyEnd;
    if (keyEnd >= line.size() || line[keyEnd] != '=') continue;
    if (auto value = ParseValue(line.substr(keyEnd + 1)))
      fields[std::string(line.substr(0, keyEnd))] = std::move(*value);
  }
  return fields;
}

}  // namespace tavrel
