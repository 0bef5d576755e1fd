// Names compared as Windows compares them: ASCII letters without regard to case.
#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace mendkit {

inline bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace mendkit
