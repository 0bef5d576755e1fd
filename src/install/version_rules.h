// Whether an update may be installed over the installed version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/version_triple.h"

namespace mendkit {

// A build below 10 counts tenfold, so builds order like decimal digits:
// 5 ranks with 50, above 12. None when the scaled build would not fit.
std::optional<std::int32_t> scale_build(std::int32_t build);

// Empty when the update may be installed, else the text that says why not.
std::string check_update_version(const std::string& updateVersion,
                                 const std::string& currentVersion,
                                 const std::string& minimumMajorVersion,
                                 const std::string& applicationLongName);

}  // namespace mendkit
