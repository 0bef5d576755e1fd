// The version comparisons that allow or refuse an update, and their messages.
#include "install/version_rules.h"

#include <limits>

#include "core/version_triple.h"

namespace mendkit {

namespace {

// Puts name in place of the first %s in pattern; each pattern passed in from check_update_version
// holds exactly one.
std::string fill(const char* pattern, const std::string& name) {
  std::string text = pattern;
  return text.replace(text.find("%s"), 2, name);
}

}  // namespace

std::optional<std::int32_t> scale_build(std::int32_t build) {
  if (build >= 10) return build;
  // Only builds below 10 reach this line, so only a negative build can fall out of range; widening
  // to 64 bits lets the product be range-checked instead of overflowing.
  const std::int64_t scaled = std::int64_t{build} * 10;
  if (scaled > std::numeric_limits<std::int32_t>::max() ||
      scaled < std::numeric_limits<std::int32_t>::min()) return std::nullopt;
  return static_cast<std::int32_t>(scaled);
}

std::string check_update_version(const std::string& updateVersion,
                                 const std::string& currentVersion,
                                 const std::string& minimumMajorVersion,
                                 const std::string& applicationLongName) {
  if (updateVersion.empty()) return {};
  auto update = parse_version_triple(updateVersion);
  // A version that fails to parse and one whose build cannot be scaled both count as corrupt.
  const auto updateBuild = update ? scale_build(update->build) : std::nullopt;
  if (!updateBuild) {
    return "Unable to install update - update version information is corrupt" + updateVersion;
  }
  auto installed = parse_version_triple(currentVersion);
  const auto installedBuild = installed ? scale_build(installed->build) : std::nullopt;
  if (!installedBuild) return "Unable to install update - installed version information is corrupt";
  // Both builds are compared in scaled form: for 1.2.5 against installed 1.2.12, the comparison is
  // 50 against 12, so the update counts as newer.
  update->build = *updateBuild;
  installed->build = *installedBuild;

  const std::int32_t minimumMajor = read_minimum_major(minimumMajorVersion);
  const auto& u = *update;
  const auto& i = *installed;
  // Major, then minor, then build decide: update 2.0.1 over installed 1.9.9 passes all three
  // checks because its major is higher.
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
  // The minimum applies only after the downgrade checks, so a downgrade reports #1 to #3 even when
  // the installed version is also too old.
  if (i.major < minimumMajor) {
    return fill("Unable to update %s.\nThe installed version is too old to be patched. (#4).",
                applicationLongName);
  }
  // Empty means the update is allowed, as does an empty updateVersion.
  return {};
}

}  // namespace mendkit
