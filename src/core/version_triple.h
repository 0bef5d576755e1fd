// Version texts read as major.minor.build, the way "%d.%d.%d" reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mendkit {

// major.minor.build, read as "%d.%d.%d": each number may carry leading blanks
// and a sign, and whatever follows the third number is ignored.
struct VersionTriple {
  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::int32_t build = 0;
};

// The triple of a version text; none when the text does not give three
// numbers, or when a number lies outside the signed 32-bit range.
std::optional<VersionTriple> parse_version_triple(const std::string& text);

// The minimum major version text read as atoi does (blanks, sign, digits up
// to the first non-digit; none gives 0), saturated to the 32-bit range.
std::int32_t read_minimum_major(const std::string& text);

}  // namespace mendkit
