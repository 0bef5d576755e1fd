// The single-byte code page of the Linux stand-ins: Windows-1252.
#pragma once

#include <cstdint>

namespace mendkit::pe {

// Windows-1252 is the ANSI code page of English and Western European
// Windows; Latin-1 is its part from 0xA0 up.
//
// The UTF-16 unit a code-page byte stands for. The five bytes that
// Windows-1252 leaves undefined stand for the control character of the same
// value, as Windows maps them.
char16_t from_code_page(std::uint8_t byte);

// The code-page byte for a UTF-16 unit, or '?' when the code page has no
// such character. Each unit is converted on its own, so a surrogate pair
// gives "??".
std::uint8_t to_code_page(char16_t unit);

// A unit folded for comparison without regard to case: letters of ASCII,
// Latin-1 and those of Windows-1252 become upper case.
char16_t fold_case(char16_t unit);

}  // namespace mendkit::pe
