// The path functions on Linux: %VAR% expansion from the environment and
// stand-ins for the SHLWAPI path calls.
#include <cstdlib>
#include <vector>

#include "platform/path_functions.h"

namespace mendkit::platform {

// Each %NAME% pair is replaced by the environment value of NAME; an unset variable, or an empty
// name as in "%%", leaves the pair as written. With HOME=/h, "%HOME%/x%" gives "/h/x%".
std::string expand_environment_strings(const std::string& text) {
  std::string expanded;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('%', at);
    const std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
    // A lone '%' with no partner ends the scan, and the rest of the text is copied unchanged.
    if (close == std::string::npos) break;
    expanded.append(text, at, open - at);
    const std::string name = text.substr(open + 1, close - open - 1);
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value != nullptr) {
      expanded += value;
    } else {
      expanded.append(text, open, close - open + 1);  // left as written
    }
    at = close + 1;
  }
  expanded.append(text, at);
  return expanded;
}

// ".." drops the segment before it but never climbs into the root, so "/a/../../b" gives "/b", and
// "a/./b/../c/" gives "a/c/".
std::string canonicalize_path(const std::string& text) {
  // The root (the leading separators) is kept as it is; the rest is taken
  // segment by segment, empty ones included, so "a//b/" keeps its shape.
  const std::size_t rootEnd = text.find_first_not_of('/');
  // Empty text, or text made only of separators, is returned as it is.
  if (rootEnd == std::string::npos) return text;
  std::vector<std::string> segments;
  bool endsWithSeparator = false;
  // The loop runs up to and including size(), so the empty segment after a trailing '/' is still
  // seen.
  for (std::size_t at = rootEnd; at <= text.size();) {
    std::size_t end = text.find('/', at);
    if (end == std::string::npos) end = text.size();
    const std::string segment = text.substr(at, end - at);
    // Only an empty last segment counts as a trailing separator; empty inner segments are kept.
    endsWithSeparator = segment.empty() && end == text.size();
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (segment != "." && !endsWithSeparator) {
      segments.push_back(segment);
    }
    at = end + 1;
  }
  std::string canonical = text.substr(0, rootEnd);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) canonical += '/';
    canonical += segments[i];
  }
  // If nothing is left, no trailing separator is added: "a/../" gives "".
  if (endsWithSeparator && !segments.empty()) canonical += '/';
  return canonical;
}

// The component's leading separators are dropped, and exactly one '/' joins it to a non-empty
// path.
bool append_path(std::string& path, const std::string& component) {
  const std::size_t start = component.find_first_not_of('/');
  if (!path.empty() && path.back() != '/') path += '/';
  if (start != std::string::npos) path.append(component, start);
  return true;
}

void add_separator(std::string& path) {
  if (!path.empty() && path.back() != '/') path += '/';
}

// The index after the last '/' that is followed by another character, so trailing separators are
// ignored: "a/b/" gives 2, and "ab" gives 0.
std::size_t file_name_start(const std::string& path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    if (path[i] == '/' && path[i + 1] != '/') start = i + 1;
  }
  return start;
}

// The last '.' after the last '/' or space; otherwise size(). "a.tar.gz" gives 5, while "a.b/c"
// and "a.b c" give their length.
std::size_t extension_start(const std::string& path) {
  std::size_t dot = path.size();
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '/' || path[i] == ' ') {
      dot = path.size();
    } else if (path[i] == '.') {
      dot = i;
    }
  }
  return dot;
}

}  // namespace mendkit::platform
