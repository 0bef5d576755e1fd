// Stored names as the system reads them: 8-bit text in the ANSI code page,
// which may hold double-byte characters.
#pragma once

#include <string>

namespace mendkit::platform {

// The text as UTF-16. Windows: MultiByteToWideChar(CP_ACP,
// MB_ERR_INVALID_CHARS), false (and wide emptied) when the text holds a byte
// sequence the code page does not define. Linux: every byte is one character
// (U+0000-U+00FF), never false; a name meant for Windows is plain ASCII there.
bool ansi_to_utf16(const std::string& text, std::u16string& wide);

// Whether the byte opens a double-byte character of the ANSI code page, so
// the byte after it is never a separator. Windows: IsDBCSLeadByte. Linux:
// always false.
bool is_ansi_lead_byte(unsigned char byte);

}  // namespace mendkit::platform
