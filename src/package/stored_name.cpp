// Checking stored names: separators, device names and segments that would
// leave the installation folder.
#include "package/stored_name.h"

#include <algorithm>
#include <array>

#include "platform/path_separator.h"
#include "platform/replacement_file.h"

namespace mendkit {

namespace {

template <typename Char>
bool is_separator(Char c) {
  return c == Char('\\') || c == Char('/');
}

template <typename Char>
Char ascii_upper(Char c) {
  return c >= Char('a') && c <= Char('z') ? static_cast<Char>(c - 'a' + 'A') : c;
}

// Whether text equals the ASCII pattern, letter case ignored when asked.
template <typename Char>
bool equals_ascii(std::basic_string_view<Char> text, std::string_view pattern, bool ignoreCase) {
  return std::equal(text.begin(), text.end(), pattern.begin(), pattern.end(),
                    [ignoreCase](Char have, char want) {
                      return ignoreCase ? ascii_upper(have) == ascii_upper(Char(want))
                                        : have == Char(want);
                    });
}

template <typename Char>
bool is_temporary(std::basic_string_view<Char> component, bool ignoreCase) {
  // The names the installer gives its temporary files.
  constexpr std::string_view kPrefix = platform::ReplacementFile::kTemporaryPrefix;
  constexpr std::string_view kSuffix = platform::ReplacementFile::kTemporarySuffix;
  constexpr std::size_t kDigits = 16;
  if (component.size() != kPrefix.size() + kDigits + kSuffix.size()) return false;
  const auto digits = component.substr(kPrefix.size(), kDigits);
  const bool hex = std::all_of(digits.begin(), digits.end(), [ignoreCase](Char c) {
    const Char letter = ignoreCase ? ascii_upper(c) : c;
    const char high = ignoreCase ? 'A' : 'a';
    return (c >= Char('0') && c <= Char('9')) || (letter >= Char(high) && letter <= Char(high + 5));
  });
  return hex && equals_ascii(component.substr(0, kPrefix.size()), kPrefix, ignoreCase) &&
         equals_ascii(component.substr(kPrefix.size() + kDigits), kSuffix, ignoreCase);
}

// What both systems refuse in a component.
template <typename Char>
bool is_plain_component(std::basic_string_view<Char> component, bool ignoreCase) {
  if (component.empty()) return false;
  if (equals_ascii(component, ".", false) || equals_ascii(component, "..", false)) return false;
  if (std::any_of(component.begin(), component.end(),
                  [](Char c) { return c == Char(':') || c == Char('\0'); })) {
    return false;
  }
  return !is_temporary(component, ignoreCase);
}

// Calls accept on every component between separators; false when the name
// does not begin with a separator or accept refuses a component.
template <typename Char, typename Accept>
bool every_component(std::basic_string_view<Char> name, Accept accept) {
  if (name.empty() || !is_separator(name[0])) return false;
  std::size_t start = 1;
  while (true) {
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    if (!accept(name.substr(start, end - start))) return false;
    if (end == name.size()) return true;
    start = end + 1;
  }
}

// Windows opens a device for these names, whatever extension follows and
// with blanks (or further dots) before it.
bool is_device_name(std::u16string_view component) {
  std::u16string_view stem = component.substr(0, component.find(u'.'));
  while (!stem.empty() && stem.back() == u' ') stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN",    "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  if (std::any_of(kPlain.begin(), kPlain.end(),
                  [stem](std::string_view device) { return equals_ascii(stem, device, true); })) {
    return true;
  }
  if (stem.size() != 4) return false;
  if (!equals_ascii(stem.substr(0, 3), "COM", true) && !equals_ascii(stem.substr(0, 3), "LPT", true)) {
    return false;
  }
  const char16_t number = stem[3];
  return (number >= u'0' && number <= u'9') || number == u'\u00B9' || number == u'\u00B2' ||
         number == u'\u00B3';
}

}  // namespace

bool is_confined_windows_name(std::u16string_view storedName) {
  return every_component(storedName, [](std::u16string_view component) {
    return is_plain_component(component, true) && component.back() != u'.' &&
           component.back() != u' ' && !is_device_name(component);
  });
}

bool is_confined_name(const std::string& storedName, NameRules rules) {
  if (rules == NameRules::windows) {
    std::u16string wide;
    return platform::ansi_to_utf16(storedName, wide) && is_confined_windows_name(wide);
  }
  return every_component(std::string_view(storedName), [](std::string_view component) {
    return is_plain_component(component, false);
  });
}

namespace {

template <typename Char>
bool fits(std::basic_string_view<Char> name) {
  return every_component(name, [](std::basic_string_view<Char> component) {
    return component.size() <= kLongestComponent;
  });
}

}  // namespace

bool windows_name_fits(std::u16string_view storedName) { return fits(storedName); }

bool name_fits_platform(const std::string& storedName, NameRules rules) {
  if (rules == NameRules::windows) {
    std::u16string wide;
    // A name that does not convert is refused as unsafe, not here.
    return !platform::ansi_to_utf16(storedName, wide) || windows_name_fits(wide);
  }
  return fits(std::string_view(storedName));
}

bool is_temporary_name(const std::string& component, NameRules rules) {
  // The pattern is ASCII, which reads alike in every ANSI code page.
  return is_temporary(std::string_view(component), rules == NameRules::windows);
}

std::string parent_folder_of(const std::string& path, LeadByteTest isLeadByte) {
  std::size_t cut = std::string::npos;
  for (std::size_t at = 0; at < path.size(); ++at) {
    const auto byte = static_cast<unsigned char>(path[at]);
    if (is_separator(byte)) {
      cut = at;
    } else if (isLeadByte(byte)) {
      ++at;  // the trail byte, whatever its value
    }
  }
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string stored_name_as_path(const std::string& storedName) {
  std::string path = storedName;
  if (platform::kPathSeparator != '\\') {
    std::replace(path.begin(), path.end(), '\\', platform::kPathSeparator);
  }
  return path;
}

}  // namespace mendkit
