// The separator of file-system paths on this platform.
#pragma once

namespace mendkit::platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

}  // namespace mendkit::platform
