// Names in the Linux registry store. Key and value names are compared
// without regard to case, as the Windows registry compares them; the store
// folds ASCII letters to upper case, the order Windows sorts subkeys in.
#pragma once

#include <string>
#include <string_view>

namespace mendkit::platform::store {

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
