// Conversion from a given code page, so the double-byte reading of names can
// be checked on a system whose ANSI code page is single-byte.
#pragma once

#include <string>

namespace mendkit::platform {

// MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS); false (wide emptied)
// when the text holds a sequence the code page does not define.
bool code_page_to_utf16(unsigned int codePage, const std::string& text, std::u16string& wide);

}  // namespace mendkit::platform
