// Scanning major.minor.build with "%d" semantics, overflow included.
#include "core/version_triple.h"

#include <cctype>
#include <limits>

namespace mendkit {

namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One "%d" at position: blanks, an optional sign, at least one digit. The
// value is kept exact up to just past the 32-bit range, so a too-large number
// is recognised instead of wrapping.
std::optional<std::int64_t> scan_number(const std::string& text, std::size_t& position) {
  while (position < text.size() && is_blank(text[position])) ++position;
  bool negative = false;
  if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
    negative = text[position] == '-';
    ++position;
  }
  if (position >= text.size() || !is_digit(text[position])) return std::nullopt;
  std::int64_t value = 0;
  while (position < text.size() && is_digit(text[position])) {
    if (value <= kMax + 1) value = value * 10 + (text[position] - '0');
    ++position;
  }
  return negative ? -value : value;
}

bool in_range(std::int64_t value) { return value >= kMin && value <= kMax; }

}  // namespace

std::optional<VersionTriple> parse_version_triple(const std::string& text) {
  std::size_t position = 0;
  std::int64_t numbers[3];
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (position >= text.size() || text[position] != '.') return std::nullopt;
      ++position;
    }
    const auto number = scan_number(text, position);
    if (!number || !in_range(*number)) return std::nullopt;
    numbers[i] = *number;
  }
  return VersionTriple{static_cast<std::int32_t>(numbers[0]), static_cast<std::int32_t>(numbers[1]),
                       static_cast<std::int32_t>(numbers[2])};
}

std::int32_t read_minimum_major(const std::string& text) {
  std::size_t position = 0;
  const auto number = scan_number(text, position);
  if (!number) return 0;
  if (*number > kMax) return static_cast<std::int32_t>(kMax);
  if (*number < kMin) return static_cast<std::int32_t>(kMin);
  return static_cast<std::int32_t>(*number);
}

}  // namespace mendkit
