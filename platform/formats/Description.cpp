// Reader of stored form descriptions.
#include "platform/formats/Description.h"

#include "platform/base/Text.h"

#include <cctype>
#include <charconv>

namespace tavrel::platform {
namespace {

// The cast matters because std::isalpha is undefined for negative values, and bytes of UTF-8 text
// above 0x7F are negative where char is signed.
bool IsIdentStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Returns a view into the same text, so nothing is copied. A carriage return is dropped only at
// the end, which lets files with CRLF line ends parse like the others.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// An empty piece is no identifier. The callers rely on that to refuse "Font.", "a..b", "[a,,b]"
// and an object line with no class.
bool IsIdentifier(std::string_view s) {
  if (s.empty() || !IsIdentStart(s.front())) return false;
  for (const char c : s)
    if (!IsIdentChar(c)) return false;
  return true;
}

// A property name: identifiers joined by dots, "Font.Name".
bool IsPropertyName(std::string_view s) {
  // For "Font.Name" the first pass checks "Font" and moves start to 5, and the second finds no
  // further dot, checks "Name" and accepts. After a trailing dot start equals the size, where
  // substr still yields an empty piece, which is refused.
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = s.find('.', start);
    if (!IsIdentifier(s.substr(start, dot == std::string_view::npos ? dot : dot - start)))
      return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// Ties one line's value parsing to the source name and line number, so that each fault it finds is
// reported with its place.
class LineReader {
 public:
  LineReader(const std::string& source, int line) : source_(source), line_(line) {}
  // Never returns, and the checks in this class depend on it: code after a failed test goes on as
  // if the test had held.
  [[noreturn]] void Fail(const std::string& what) const {
    throw DescriptionError(source_, line_, what);
  }

  // The first character picks the kind. The text must already be trimmed, since a set is
  // recognised by its very last character.
  DescriptionValue Value(std::string_view text) const {
    DescriptionValue value;
    if (text.empty()) Fail("missing value");
    if (text.front() == '"') {
      value.kind = DescriptionValue::Kind::String;
      value.text = String(text);
    } else if (text.front() == '[') {
      value.kind = DescriptionValue::Kind::Set;
      // A lone "[" fails here too, so the text has at least two characters when the brackets are
      // cut off. "[]" is an empty set.
      if (text.back() != ']') Fail("a set must end with ']'");
      std::string_view inner = Trim(text.substr(1, text.size() - 2));
      while (!inner.empty()) {
        const std::size_t comma = inner.find(',');
        const std::string_view item = Trim(inner.substr(0, comma));
        if (!IsIdentifier(item)) Fail("malformed set member '" + std::string(item) + "'");
        value.names.emplace_back(item);
        if (comma == std::string_view::npos) break;
        inner = inner.substr(comma + 1);
        // Without this check "[a,]" would pass, because the loop simply ends once nothing is left
        // after the comma.
        if (Trim(inner).empty()) Fail("a set must not end with ','");
      }
    } else if (text.front() == '-' || std::isdigit(static_cast<unsigned char>(text.front()))) {
      value.kind = DescriptionValue::Kind::Integer;
      // The number must use up the whole text: "12px" stops at "p", "-" has no digits and a value
      // beyond 64 bits is out of range, and all three are reported as malformed.
      const auto [end, error] =
          std::from_chars(text.data(), text.data() + text.size(), value.integer);
      if (error != std::errc() || end != text.data() + text.size())
        Fail("malformed number '" + std::string(text) + "'");
    } else if (IsIdentifier(text)) {
      value.kind = DescriptionValue::Kind::Identifier;
      value.text = std::string(text);
    } else {
      Fail("malformed value '" + std::string(text) + "'");
    }
    return value;
  }

 private:
  std::string String(std::string_view text) const {
    std::string utf8;
    std::size_t i = 1;
    for (; i < text.size() && text[i] != '"'; ++i) {
      if (text[i] == '\\') {
        // Stepping onto the escaped character here keeps an escaped quote from ending the loop.
        if (++i == text.size() || (text[i] != '"' && text[i] != '\\'))
          Fail("unknown escape in string");
      }
      utf8 += text[i];
    }
    if (i == text.size()) Fail("unterminated string");
    if (i + 1 != text.size()) Fail("text after the end of the string");
    // ValidUtf8 changes only invalid bytes, so any difference means the string held some.
    if (ValidUtf8(utf8) != utf8) Fail("string is not UTF-8 text");
    return utf8;
  }

  // A reference, so the source name must outlive the reader; ParseDescription makes a new reader
  // for each line.
  const std::string& source_;
  int line_;
};

}  // namespace

DescriptionError::DescriptionError(const std::string& source, int line, const std::string& what)
    : Error(source + ":" + std::to_string(line) + ": " + what) {}

std::vector<DescriptionObject> ParseDescription(std::string_view text, const std::string& source) {
  std::vector<DescriptionObject> objects;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const std::string_view raw = text.substr(0, newline);
    // Text without a final newline ends here, and a final newline adds no extra empty line.
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    ++lineNumber;
    const LineReader reader(source, lineNumber);
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;

    // Indentation has to be read from the raw line, as trimming has removed it. The raw line
    // cannot be empty here.
    const bool indented = raw.front() == ' ' || raw.front() == '\t';
    if (!indented) {
      constexpr std::string_view kObject = "object ";
      if (!line.starts_with(kObject)) reader.Fail("expected 'object Name: Class'");
      const std::string_view rest = line.substr(kObject.size());
      // Without a colon the name takes the whole rest and the class stays empty, so the identifier
      // check below also catches a missing colon.
      const std::size_t colon = rest.find(':');
      const std::string_view name = Trim(rest.substr(0, colon));
      const std::string_view className =
          colon == std::string_view::npos ? std::string_view{} : Trim(rest.substr(colon + 1));
      if (!IsIdentifier(name) || !IsIdentifier(className))
        reader.Fail("expected 'object Name: Class'");
      objects.push_back({std::string(name), std::string(className), lineNumber, {}});
      continue;
    }
    if (objects.empty()) reader.Fail("property outside an object");
    // Only the first "=" divides the line, so a string value may contain more of them.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) reader.Fail("expected 'Property = value'");
    const std::string_view name = Trim(line.substr(0, equals));
    if (!IsPropertyName(name)) reader.Fail("malformed property name '" + std::string(name) + "'");
    objects.back().properties.push_back(
        {std::string(name), reader.Value(Trim(line.substr(equals + 1))), lineNumber});
  }
  // Reached when there were only blank lines and comments; the number is that of the last line, or
  // 0 for empty text.
  if (objects.empty()) throw DescriptionError(source, lineNumber, "the description is empty");
  return objects;
}

}  // namespace tavrel::platform
