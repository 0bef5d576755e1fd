// The path functions on the Windows API: ExpandEnvironmentStrings and the
// SHLWAPI path calls, given buffers of at least MAX_PATH.
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>

#include "platform/path_functions.h"

namespace mendkit::platform {

namespace {

// A buffer of at least MAX_PATH characters holding text, for the SHLWAPI
// functions that write their result in place or into a MAX_PATH buffer.
std::string path_buffer(const std::string& text, std::size_t extra) {
  std::string buffer(std::max<std::size_t>(MAX_PATH, text.size() + extra + 1), '\0');
  text.copy(buffer.data(), text.size());
  return buffer;
}

// The text up to the terminating zero a function wrote.
std::string up_to_zero(const std::string& buffer) {
  return std::string(buffer.c_str(), std::strlen(buffer.c_str()));
}

}  // namespace

std::string expand_environment_strings(const std::string& text) {
  std::string buffer(text.size() + 1, '\0');
  DWORD needed = ExpandEnvironmentStringsA(text.c_str(), buffer.data(),
                                           static_cast<DWORD>(buffer.size()));
  if (needed > buffer.size()) {
    buffer.assign(std::size_t{needed} + 1, '\0');
    needed = ExpandEnvironmentStringsA(text.c_str(), buffer.data(),
                                       static_cast<DWORD>(buffer.size()));
  }
  if (needed == 0 || needed > buffer.size()) return text;
  return up_to_zero(buffer);
}

std::string canonicalize_path(const std::string& text) {
  std::string buffer = path_buffer({}, text.size());
  if (!PathCanonicalizeA(buffer.data(), text.c_str())) return text;
  return up_to_zero(buffer);
}

bool append_path(std::string& path, const std::string& component) {
  std::string buffer = path_buffer(path, component.size() + 1);
  if (!PathAppendA(buffer.data(), component.c_str())) return false;
  path = up_to_zero(buffer);
  return true;
}

void add_separator(std::string& path) {
  std::string buffer = path_buffer(path, 1);
  if (PathAddBackslashA(buffer.data()) != nullptr) path = up_to_zero(buffer);
}

std::size_t file_name_start(const std::string& path) {
  return static_cast<std::size_t>(PathFindFileNameA(path.c_str()) - path.c_str());
}

std::size_t extension_start(const std::string& path) {
  return static_cast<std::size_t>(PathFindExtensionA(path.c_str()) - path.c_str());
}

}  // namespace mendkit::platform
