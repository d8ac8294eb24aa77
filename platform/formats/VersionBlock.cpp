// Reading the 32-bit version-information block format.
#include "platform/formats/VersionBlock.h"

#include "platform/base/Text.h"

#include <algorithm>

namespace tavrel::platform {
namespace {

// ---- Keys ----

// Keys compare without regard to case, for the letters of ASCII and of Latin-1.
char16_t FoldCase(char16_t unit) {
  if ((unit >= u'A' && unit <= u'Z') || (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7))
    return static_cast<char16_t>(unit + 0x20);
  return unit;
}

// ---- Version blocks ----

std::uint16_t Word(std::span<const std::uint8_t> block, std::size_t at) {
  return static_cast<std::uint16_t>(block[at] | (block[at + 1] << 8));
}

constexpr std::size_t AlignUp4(std::size_t offset) {
  return (offset + 3) & ~std::size_t{3};
}

// One node of the block: a length, a value length, a type, a zero-terminated UTF-16 key, the
// value and the children, each part starting on a 4-byte boundary of the block.
struct Node {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t keyBegin = 0;  // its units run up to the terminating zero
  std::size_t keyUnits = 0;
  std::size_t valueBegin = 0;
  std::uint16_t valueLength = 0;  // bytes for a binary value, 16-bit units for text
  bool text = false;
  std::size_t childrenBegin = 0;
};

constexpr std::size_t kNodeHeader = 6;

// The node at `begin`, which must end by `limit`; absent when it does not fit there.
std::optional<Node> NodeAt(std::span<const std::uint8_t> block, std::size_t begin,
                           std::size_t limit) {
  if (begin > limit || limit - begin < kNodeHeader) return std::nullopt;
  const std::uint16_t length = Word(block, begin);
  if (length < kNodeHeader || length > limit - begin) return std::nullopt;
  Node node;
  node.begin = begin;
  node.end = begin + length;
  node.valueLength = Word(block, begin + 2);
  node.text = Word(block, begin + 4) != 0;
  node.keyBegin = begin + kNodeHeader;
  std::size_t at = node.keyBegin;
  while (true) {
    if (node.end - at < 2) return std::nullopt;  // the key has no terminating zero
    if (Word(block, at) == 0) break;
    at += 2;
  }
  node.keyUnits = (at - node.keyBegin) / 2;
  // An empty value after a key that fills its node to the end starts where the node ends: the
  // alignment would otherwise put it past the node, and past the block when the node ends it.
  node.valueBegin = std::min(AlignUp4(at + 2), node.end);
  const std::size_t valueBytes = node.text ? std::size_t{node.valueLength} * 2 : node.valueLength;
  if (valueBytes > node.end - node.valueBegin) return std::nullopt;
  node.childrenBegin = AlignUp4(node.valueBegin + valueBytes);
  return node;
}

bool KeyMatches(std::span<const std::uint8_t> block, const Node& node, std::u16string_view name) {
  if (node.keyUnits != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t unit = Word(block, node.keyBegin + 2 * i);
    if (FoldCase(unit) != FoldCase(name[i])) return false;
  }
  return true;
}

std::optional<Node> ChildNamed(std::span<const std::uint8_t> block, const Node& parent,
                               std::u16string_view name) {
  for (std::size_t at = parent.childrenBegin; at < parent.end;) {
    const auto child = NodeAt(block, at, parent.end);
    if (!child) return std::nullopt;
    if (KeyMatches(block, *child, name)) return child;
    at = AlignUp4(child->end);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadVersionValue(std::span<const std::uint8_t> block,
                                            std::string_view subBlock) {
  auto node = NodeAt(block, 0, block.size());
  if (!node) return std::nullopt;
  // Empty components, as in a leading, doubled or trailing backslash, name nothing.
  for (std::size_t at = 0; at <= subBlock.size();) {
    std::size_t stop = subBlock.find('\\', at);
    if (stop == std::string_view::npos) stop = subBlock.size();
    if (stop > at) {
      node = ChildNamed(block, *node, Utf8ToUtf16(subBlock.substr(at, stop - at)));
      if (!node) return std::nullopt;
    }
    at = stop + 1;
  }
  if (!node->text) {
    const auto value = block.subspan(node->valueBegin, node->valueLength);
    return std::string(reinterpret_cast<const char*>(value.data()), value.size());
  }
  std::u16string text(node->valueLength, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = Word(block, node->valueBegin + 2 * i);
  return Utf16ToUtf8(text);
}

std::string VersionText(const std::optional<std::string>& value) {
  if (!value) return {};
  return value->substr(0, value->find('\0'));
}

std::optional<Translation> FirstTranslation(const std::optional<std::string>& value) {
  if (!value || value->size() < 4) return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>((*value)[i]); };
  return Translation{static_cast<std::uint16_t>(byte(0) | (byte(1) << 8)),
                     static_cast<std::uint16_t>(byte(2) | (byte(3) << 8))};
}

std::string TranslationBlockName(std::uint16_t language, std::uint16_t codePage) {
  // Written digit by digit: the printf family would bring a whole formatter into the program.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string name(8, '0');
  const std::uint32_t both = (std::uint32_t{language} << 16) | codePage;
  for (int i = 0; i < 8; ++i) name[7 - i] = kDigits[(both >> (4 * i)) & 0xF];
  return name;
}

}  // namespace tavrel::platform
