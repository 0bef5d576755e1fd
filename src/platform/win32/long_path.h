// Paths too long for the ANSI functions, handed to the wide functions in
// their extended form.
#pragma once

#include <cstddef>
#include <string>

namespace mendkit::platform {

// CreateFileA, MoveFileExA, SetFileAttributesA and the C runtime's narrow
// calls refuse a path of MAX_PATH (260) characters or more, CreateDirectoryA
// already from 248.
inline constexpr std::size_t kLongPathLength = 248;

inline bool is_long_path(const std::string& path) { return path.size() >= kLongPathLength; }

// The extended-length form of path for the wide functions: converted from the
// ANSI code page, made absolute, prefixed with \\?\ (\\?\UNC\ for a network
// path). A path that cannot be made absolute is only converted, so the
// system refuses it with its own code.
std::wstring extended_path(const std::string& path);

// The text converted from the ANSI code page.
std::wstring widen(const std::string& text);

}  // namespace mendkit::platform
