// The names files are stored under in a payload: relative paths that begin
// with a separator ("\a\b.txt"), installed below the installation folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text_encoding.h"

namespace mendkit {

enum class NameRules {
  linux,    // the Linux installer's rules: components are bytes
  windows,  // the name read as Windows reads it, in the ANSI code page
};

#ifdef _WIN32
inline constexpr NameRules kInstallerNameRules = NameRules::windows;
#else
inline constexpr NameRules kInstallerNameRules = NameRules::linux;
#endif

// The longest component either system creates: NAME_MAX bytes on Linux,
// 255 UTF-16 units on Windows.
inline constexpr std::size_t kLongestComponent = 255;

// A name is confined when it cannot reach outside the installation folder
// and names exactly the file it says.
//
// True when the stored name begins with a separator and every component is
// a plain name: none is empty (so no network path), "." or "..", none has
// the form of an installer temporary, and no ":" (no drive letter or stream)
// or NUL stands anywhere. Either
// separator counts. Windows rules first convert the name from the ANSI code
// page (a name that does not convert is refused) and then apply
// is_confined_windows_name.
bool is_confined_name(const std::string& storedName, NameRules rules = kInstallerNameRules);

// Windows rules on the name as Windows reads it: separators are found in the
// UTF-16 text, so the second byte of a double-byte character never splits a
// component. Beyond the rules above, refuses components ending in "." or a
// blank and device names: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9,
// LPT0-9 and COM/LPT with a superscript 1, 2 or 3, in any letter case, with
// or without an extension and with blanks before it ("con .txt").
bool is_confined_windows_name(std::u16string_view storedName);

// True when no component is longer than the system creates
// (kLongestComponent: bytes on Linux, UTF-16 units on Windows). A name that
// does not fit is a target that cannot be created, not an unsafe name.
bool name_fits_platform(const std::string& storedName, NameRules rules = kInstallerNameRules);
bool windows_name_fits(std::u16string_view storedName);

// Whether a component has the form of the temporary a new file is written
// into beside its target: "~mk", 16 lowercase hexadecimal digits, ".tmp".
// Windows rules ignore letter case, as the file system does.
bool is_temporary_name(const std::string& component, NameRules rules = kInstallerNameRules);

// Whether a byte opens a double-byte character of the code page a path is in.
using LeadByteTest = bool (*)(unsigned char);

// The path up to, not including, its last separator ("\" or "/"); empty when
// it has none. The byte after a lead byte is part of that character, never a
// separator, as Windows reads it.
std::string parent_folder_of(const std::string& path,
                             LeadByteTest isLeadByte = platform::is_ansi_lead_byte);

// The stored name as a path of this platform: "\" becomes "/" on Linux.
std::string stored_name_as_path(const std::string& storedName);

}  // namespace mendkit
