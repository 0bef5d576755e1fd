// Queries against the tree of a version resource (VS_VERSIONINFO).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace mendkit::pe {

// Every node starts with three 16-bit numbers: its length in bytes with its
// children, the length of its value, and its type (0 binary, otherwise
// text, whose value length counts UTF-16 units). Its key follows, a UTF-16
// text with a terminating zero, then the value and then the children, each
// of them starting at a multiple of 4 bytes from the node.
//
// Smallest node: the three numbers of its header.
inline constexpr std::size_t kNodeHeaderSize = 6;

struct TreeValue {
  std::size_t offset = 0;    // where the value starts in the tree
  std::uint32_t length = 0;  // bytes (binary) or UTF-16 units (text)
  bool text = false;
};

// The value of the node that path leads to. path holds keys in the
// single-byte code page separated by "\"; empty parts are skipped, so "\" and
// "" name the root. Keys are compared without regard to case.
//
// Beyond what Windows checks: a node's extent is cut at its parent's end, a
// node whose key does not end inside it ends the search, and a value is cut
// at the end of its node; so every byte of the answer lies in tree.
std::optional<TreeValue> find_tree_value(std::span<const std::uint8_t> tree,
                                         std::string_view path);

}  // namespace mendkit::pe
