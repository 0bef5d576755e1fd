// ANSI text on Linux: names are bytes, so every byte stands for itself.
#include "platform/text_encoding.h"

namespace mendkit::platform {

bool ansi_to_utf16(const std::string& text, std::u16string& wide) {
  wide.clear();
  wide.reserve(text.size());
  for (const char c : text) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return true;
}

bool is_ansi_lead_byte(unsigned char) { return false; }

}  // namespace mendkit::platform
