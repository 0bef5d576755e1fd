// Names in the Linux registry store, compared without regard to case as the
// Windows registry compares them.
#pragma once

#include <string>
#include <string_view>

namespace mendkit::platform::store {

// The store folds ASCII letters to upper case, the order Windows sorts
// subkeys in.
inline std::string fold_name(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

inline bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && fold_name(a) == fold_name(b);
}

}  // namespace mendkit::platform::store
