// Version trees (VS_VERSIONINFO) built node by node in the tests, with
// chosen damage to the lengths each node declares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mendkit::test {

using Bytes = std::vector<std::uint8_t>;

struct Node {
  std::u16string key;
  bool text = false;
  Bytes value;
  std::vector<Node> children;
  int valueLength = -1;  // the declared value length when >= 0
  int length = -1;       // the declared node length when >= 0
};

void put16(Bytes& bytes, std::uint64_t at, std::uint16_t value);

// The UTF-16LE units of text and a terminating zero.
Bytes utf16(std::u16string_view text);

// A text value with its terminating zero, as resource compilers store it.
Node string_value(std::u16string key, std::u16string_view text);
Node binary_value(std::u16string key, Bytes value);
// A block of children (StringFileInfo, a string table, VarFileInfo).
Node block(std::u16string key, std::vector<Node> children);
// VS_VERSION_INFO with a 52-byte binary value and the given children.
Node root(std::vector<Node> children);
// \StringFileInfo\040904b0 holding the one node given.
Node version_tree(Node productVersion);

// The bytes of node and its children, each aligned to 4 bytes as Windows
// lays them out.
Bytes build(const Node& node);

}  // namespace mendkit::test
