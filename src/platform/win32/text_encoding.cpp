// ANSI text on Windows: the code page's own conversion and lead bytes, the
// reading CreateFileA and friends give a name.
#include <windows.h>

#include <climits>

#include "platform/text_encoding.h"
#include "platform/win32/code_page_text.h"

namespace mendkit::platform {

bool code_page_to_utf16(unsigned int codePage, const std::string& text, std::u16string& wide) {
  wide.clear();
  if (text.empty()) return true;
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return false;
  const int length = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length,
                                        nullptr, 0);
  if (units <= 0) return false;
  std::wstring buffer(static_cast<std::size_t>(units), L'\0');
  if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, buffer.data(),
                          units) != units) {
    return false;
  }
  wide.assign(buffer.begin(), buffer.end());
  return true;
}

bool ansi_to_utf16(const std::string& text, std::u16string& wide) {
  return code_page_to_utf16(CP_ACP, text, wide);
}

bool is_ansi_lead_byte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }

}  // namespace mendkit::platform
