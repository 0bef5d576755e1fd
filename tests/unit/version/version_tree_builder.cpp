// Building version trees for the tests, node by node.
#include "unit/version/version_tree_builder.h"

#include <utility>

namespace mendkit::test {

namespace {

// Pads with zeros to a multiple of 4, so the key, the value and each child start on a four-byte
// boundary from the start of the node.
void pad4(Bytes& bytes) {
  while (bytes.size() % 4 != 0) bytes.push_back(0);
}

}  // namespace

// Stores the value little-endian, low byte first.
void put16(Bytes& bytes, std::uint64_t at, std::uint16_t value) {
  bytes[at] = value & 0xFF;
  bytes[at + 1] = value >> 8;
}

// Produces UTF-16LE followed by a zero unit. For example, u"E" gives 45 00 00 00.
Bytes utf16(std::u16string_view text) {
  Bytes out;
  for (char16_t unit : text) {
    out.push_back(unit & 0xFF);
    out.push_back(unit >> 8);
  }
  out.insert(out.end(), {0, 0});
  return out;
}

Node string_value(std::u16string key, std::u16string_view text) {
  Node node;
  node.key = std::move(key);
  node.text = true;
  node.value = utf16(text);
  return node;
}

Node binary_value(std::u16string key, Bytes value) {
  Node node;
  node.key = std::move(key);
  node.value = std::move(value);
  return node;
}

Node block(std::u16string key, std::vector<Node> children) {
  Node node;
  node.key = std::move(key);
  node.text = true;
  node.children = std::move(children);
  return node;
}

Node root(std::vector<Node> children) {
  // The root's binary value is 52 bytes of 0xAB.
  Node node = binary_value(u"VS_VERSION_INFO", Bytes(52, 0xAB));
  node.children = std::move(children);
  return node;
}

Node version_tree(Node productVersion) {
  return root({block(u"StringFileInfo", {block(u"040904b0", {std::move(productVersion)})})});
}

// The six header bytes start as zeros and are filled in at the end, once the total size including
// all children is known.
Bytes build(const Node& node) {
  Bytes out(6, 0);
  const Bytes key = utf16(node.key);
  out.insert(out.end(), key.begin(), key.end());
  pad4(out);
  out.insert(out.end(), node.value.begin(), node.value.end());
  for (const Node& child : node.children) {
    pad4(out);
    const Bytes built = build(child);
    out.insert(out.end(), built.begin(), built.end());
  }
  // A valueLength or length of zero or more overrides the computed value, which lets tests write
  // inconsistent headers. A text value counts 16-bit units and a binary value counts bytes, so "9,
  // é" with its terminator takes 10 bytes and is declared as 5.
  const std::size_t declaredValue = node.valueLength >= 0 ? node.valueLength
                                    : node.text           ? node.value.size() / 2
                                                          : node.value.size();
  // No padding follows the last child, and the stored length keeps only the low 16 bits of the
  // size.
  put16(out, 0, static_cast<std::uint16_t>(node.length >= 0 ? node.length : out.size()));
  put16(out, 2, static_cast<std::uint16_t>(declaredValue));
  put16(out, 4, node.text ? 1 : 0);
  return out;
}

}  // namespace mendkit::test
