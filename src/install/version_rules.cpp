#include "install/version_rules.h"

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

std::string fill(const char* pattern, const std::string& name) {
  std::string text = pattern;
  return text.replace(text.find("%s"), 2, name);
}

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

std::optional<std::int32_t> scale_build(std::int32_t build) {
  if (build >= 10) return build;
  const std::int64_t scaled = std::int64_t{build} * 10;
  if (!in_range(scaled)) return std::nullopt;
  return static_cast<std::int32_t>(scaled);
}

std::int32_t read_minimum_major(const std::string& text) {
  std::size_t position = 0;
  const auto number = scan_number(text, position);
  if (!number) return 0;
  if (*number > kMax) return static_cast<std::int32_t>(kMax);
  if (*number < kMin) return static_cast<std::int32_t>(kMin);
  return static_cast<std::int32_t>(*number);
}

std::string check_update_version(const std::string& updateVersion,
                                 const std::string& currentVersion,
                                 const std::string& minimumMajorVersion,
                                 const std::string& applicationLongName) {
  if (updateVersion.empty()) return {};
  auto update = parse_version_triple(updateVersion);
  const auto updateBuild = update ? scale_build(update->build) : std::nullopt;
  if (!updateBuild) {
    return "Unable to install update - update version information is corrupt" + updateVersion;
  }
  auto installed = parse_version_triple(currentVersion);
  const auto installedBuild = installed ? scale_build(installed->build) : std::nullopt;
  if (!installedBuild) return "Unable to install update - installed version information is corrupt";
  update->build = *updateBuild;
  installed->build = *installedBuild;

  const std::int32_t minimumMajor = read_minimum_major(minimumMajorVersion);
  const auto& u = *update;
  const auto& i = *installed;
  if (u.major < i.major) {
    return fill("Unable to update %s.\nInstalled version is newer than this update (#1).",
                applicationLongName);
  }
  if (u.major == i.major && u.minor < i.minor) {
    return fill("Unable to update %s.\nInstalled version is newer than this update (#2).",
                applicationLongName);
  }
  if (u.major == i.major && u.minor == i.minor && u.build < i.build) {
    return fill("Unable to update %s.\nInstalled version is newer than this update (#3).",
                applicationLongName);
  }
  if (i.major < minimumMajor) {
    return fill("Unable to update %s.\nThe installed version is too old to be patched. (#4).",
                applicationLongName);
  }
  return {};
}

}  // namespace mendkit
