// Checking stored names: separators, device names and segments that would
// leave the installation folder.
#include "package/stored_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "platform/path_separator.h"

namespace mendkit {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices on Windows, whatever
// extension follows and with blanks before it.
bool is_device_name(std::string_view component) {
  std::string stem = upper(component.substr(0, component.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(kPlain.begin(), kPlain.end(), stem) != kPlain.end()) return true;
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
         stem[3] >= '1' && stem[3] <= '9';
}

bool is_plain_component(std::string_view component, NameRules rules) {
  if (component.empty() || component == "." || component == "..") return false;
  if (rules == NameRules::linux) return true;
  if (component.back() == '.' || component.back() == ' ') return false;
  return !is_device_name(component);
}

}  // namespace

bool is_confined_name(const std::string& storedName, NameRules rules) {
  if (storedName.empty() || !is_separator(storedName[0])) return false;
  if (storedName.find(':') != std::string::npos) return false;
  std::size_t start = 1;
  while (true) {
    const auto end = std::find_if(storedName.begin() + static_cast<std::ptrdiff_t>(start),
                                  storedName.end(), is_separator);
    const auto length = static_cast<std::size_t>(end - storedName.begin()) - start;
    if (!is_plain_component(std::string_view(storedName).substr(start, length), rules)) {
      return false;
    }
    if (end == storedName.end()) return true;
    start += length + 1;
  }
}

std::string stored_name_as_path(const std::string& storedName) {
  std::string path = storedName;
  if (platform::kPathSeparator != '\\') {
    std::replace(path.begin(), path.end(), '\\', platform::kPathSeparator);
  }
  return path;
}

}  // namespace mendkit
