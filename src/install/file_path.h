// CFilePath: a file-system path as the installer takes it from settings, the
// registry or the user.
#pragma once

#include <string>

namespace mendkit {

// Such texts carry blanks, quotes and variable references; a path is cleaned
// of them first, then extended and taken apart.
class CFilePath {
 public:
  CFilePath() = default;
  CFilePath(const char* text);
  CFilePath(const std::string& text);

  operator const std::string&() const noexcept { return path_; }
  const std::string& str() const noexcept { return path_; }

  // Trims white space, removes one pair of enclosing quotes, trims again,
  // expands %NAME% references, canonicalises a path with a "." or ".."
  // segment and, on Windows, removes the \\?\ long-path prefix where the
  // path works without it. Separators and letter case stay as they are.
  void Clean();

  // Joins a component with one separator (Windows: PathAppendA, which also
  // canonicalises); keeps the path when the result would be too long. An
  // empty component only adds the separator.
  void Append(const std::string& component);
  // Adds a separator unless the path is empty or already ends with one.
  void AddBackslash();

  // The file name without its extension, and the extension without its ".".
  std::string GetTitle() const;
  std::string GetExtension() const;

 private:
  std::string path_;
};

}  // namespace mendkit
