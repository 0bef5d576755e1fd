// Windows language identifiers for POSIX locale names, for the thread
// locale of the Linux stand-ins.
#pragma once

#include <cstdint>
#include <string_view>

namespace mendkit::pe {

inline constexpr std::uint16_t kDefaultLanguage = 0x0409;  // US English

// The language identifier of a locale name "language[_territory][.codeset]
// [@modifier]": en_US.UTF-8 gives 0x0409, de_DE 0x0407, fr_FR 0x040C. A
// territory missing from the table gives the language's main one (de_LU is
// German of Germany); "C", "POSIX", an empty name and unknown languages give
// US English, as Wine does for the C locale.
//
// Known: en (US, GB, AU, CA, NZ, IE, ZA), de (DE, AT, CH, LU, LI), fr (FR,
// BE, CA, CH, LU), es (ES, MX, AR), it (IT, CH), nl (NL, BE), pt (BR, PT),
// sv (SE, FI), da, nb, nn, no, fi, is, pl, cs, sk, sl, hu, ro, hr, sr, bg,
// ru, uk, be, el, tr, et, lv, lt, he, ar, ja, ko, zh (CN, TW, HK, SG).
std::uint16_t language_for_locale(std::string_view name);

// The locale name the C library would use for messages: the first
// non-empty of LC_ALL, LC_MESSAGES and LANG (Wine takes the thread locale
// from the same category).
std::string_view locale_name_from_environment();

}  // namespace mendkit::pe
