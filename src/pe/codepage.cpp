// Windows-1252 conversions both ways and its case folding, by table.
#include "pe/codepage.h"

namespace mendkit::pe {

namespace {

// Bytes 0x80 to 0x9F of Windows-1252; the undefined ones keep their value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

}  // namespace

char16_t from_code_page(std::uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
  return byte;
}

std::uint8_t to_code_page(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<std::uint8_t>(unit);
  for (std::uint8_t i = 0; i < 32; ++i) {
    if (kHighControls[i] == unit) return static_cast<std::uint8_t>(0x80 + i);
  }
  return '?';
}

char16_t fold_case(char16_t unit) {
  if (unit >= u'a' && unit <= u'z') return unit - (u'a' - u'A');
  if (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7) return unit - 0x20;  // à..þ, not ÷
  switch (unit) {
    case 0x00FF: return 0x0178;  // ÿ
    case 0x0161: return 0x0160;  // š
    case 0x0153: return 0x0152;  // œ
    case 0x017E: return 0x017D;  // ž
    default: return unit;
  }
}

}  // namespace mendkit::pe
