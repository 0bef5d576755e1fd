// The search of a version tree by path, every node kept inside its parent.
#include "pe/version_tree.h"

#include <algorithm>

#include "pe/codepage.h"

namespace mendkit::pe {

namespace {

std::size_t align4(std::size_t value) { return (value + 3) & ~std::size_t{3}; }

class Tree {
 public:
  explicit Tree(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint16_t u16(std::size_t at) const {
    return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
  }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
};

struct Node {
  std::size_t begin = 0;
  std::size_t end = 0;            // cut at the parent's end
  std::uint16_t declaredLength = 0;
  std::size_t keyBegin = 0;
  std::size_t keyUnits = 0;
  std::size_t childrenBegin = 0;  // may lie past end: no children
  TreeValue value;
};

// The node at begin, inside a parent ending at limit.
std::optional<Node> read_node(const Tree& tree, std::size_t begin, std::size_t limit) {
  if (begin > limit || limit - begin < kNodeHeaderSize) return std::nullopt;
  Node node;
  node.begin = begin;
  node.declaredLength = tree.u16(begin);
  node.end = std::min(limit, begin + node.declaredLength);
  const std::uint16_t valueLength = tree.u16(begin + 2);
  node.value.text = tree.u16(begin + 4) != 0;

  node.keyBegin = begin + kNodeHeaderSize;
  std::size_t at = node.keyBegin;
  while (at + 2 <= node.end && tree.u16(at) != 0) at += 2;
  if (at + 2 > node.end) return std::nullopt;  // the key does not end inside the node
  node.keyUnits = (at - node.keyBegin) / 2;

  const std::size_t valueBegin = begin + align4(at + 2 - begin);
  const std::size_t valueBytes = std::size_t{valueLength} * (node.value.text ? 2 : 1);
  node.childrenBegin = valueBegin + align4(valueBytes);
  const std::size_t room = valueBegin < node.end ? node.end - valueBegin : 0;
  node.value.offset = std::min(valueBegin, node.end);
  node.value.length = static_cast<std::uint32_t>(
      node.value.text ? std::min<std::size_t>(valueLength, room / 2)
                      : std::min<std::size_t>(valueLength, room));
  return node;
}

bool key_matches(const Tree& tree, const Node& node, std::string_view name) {
  if (node.keyUnits != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t unit = tree.u16(node.keyBegin + 2 * i);
    const char16_t wanted = from_code_page(static_cast<std::uint8_t>(name[i]));
    if (fold_case(unit) != fold_case(wanted)) return false;
  }
  return true;
}

std::optional<Node> find_child(const Tree& tree, const Node& parent, std::string_view name) {
  std::size_t at = parent.childrenBegin;
  while (at < parent.end) {
    const auto child = read_node(tree, at, parent.end);
    if (!child) return std::nullopt;
    if (key_matches(tree, *child, name)) return child;
    // A node shorter than its header and key was refused above, so each
    // step moves on by at least 8 bytes.
    at += align4(child->declaredLength);
  }
  return std::nullopt;
}

}  // namespace

std::optional<TreeValue> find_tree_value(std::span<const std::uint8_t> bytes,
                                         std::string_view path) {
  const Tree tree(bytes);
  auto node = read_node(tree, 0, tree.size());
  while (node) {
    const std::size_t start = path.find_first_not_of('\\');
    if (start == std::string_view::npos) return node->value;
    path.remove_prefix(start);
    const std::size_t stop = std::min(path.find('\\'), path.size());
    node = find_child(tree, *node, path.substr(0, stop));
    path.remove_prefix(stop);
  }
  return std::nullopt;
}

}  // namespace mendkit::pe
