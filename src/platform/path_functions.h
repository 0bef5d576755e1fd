// Text operations on file-system paths, alike on Windows and Linux.
#pragma once

#include <cstddef>
#include <string>

namespace mendkit::platform {

// On Windows each is the SHLWAPI or KERNEL32 function of the same purpose,
// which examines the text character by character in the ANSI code page (so a
// double-byte character whose second byte is a backslash is not taken for a
// separator). On Linux the same rules apply to bytes, with "/" as the
// separator.
//
// Every %NAME% of a defined variable replaced by its value; a reference to an
// undefined variable stays as written. Windows: ExpandEnvironmentStringsA
// (names ignore case); the text unchanged when the call fails.
std::string expand_environment_strings(const std::string& text);

// The path with "." segments removed and ".." segments folded into the
// segment before them; a ".." with nothing before it is dropped. Windows:
// PathCanonicalizeA, the text unchanged when the call fails. Linux: nothing
// but "." and ".." segments is touched.
std::string canonicalize_path(const std::string& text);

// Joins component to path with one separator between them. Windows:
// PathAppendA, which also canonicalises the result. False, and path
// unchanged, when the call fails (a result of MAX_PATH characters or more).
bool append_path(std::string& path, const std::string& component);

// Adds a separator unless the path is empty or already ends with one.
// Windows: PathAddBackslashA, which leaves a path of MAX_PATH characters or
// more unchanged.
void add_separator(std::string& path);

// Where the file name begins (PathFindFileNameA): just after the last
// separator that is followed by a character other than a separator (on
// Windows ":" and "/" count here too); 0 when there is none.
std::size_t file_name_start(const std::string& path);

// Where the extension begins, at its "." (PathFindExtensionA): the last "."
// after the last separator or space; path.size() when there is none.
std::size_t extension_start(const std::string& path);

}  // namespace mendkit::platform
