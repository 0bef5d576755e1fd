// Cleaning paths: trimming, unquoting, expanding variables, resolving
// "." and ".." segments and dropping the long-path prefix.
#include "install/file_path.h"

#include "platform/path_functions.h"
#include "platform/path_separator.h"

namespace mendkit {

namespace {

constexpr const char* kWhiteSpace = " \t\n\v\f\r";
// A segment that starts with a dot: only then can there be "." or "..".
constexpr char kSeparatorDot[] = {platform::kPathSeparator, '.', '\0'};

void trim(std::string& text) {
  text.erase(0, text.find_first_not_of(kWhiteSpace));
  text.erase(text.find_last_not_of(kWhiteSpace) + 1);
}

void unquote(std::string& text) {
  if (!text.empty() && text.front() == '"' && text.back() == '"') {
    text.erase(text.size() - 1);
    if (!text.empty()) text.erase(0, 1);
  }
}

#ifdef _WIN32
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_unc_marker(const std::string& text) {
  return text.size() >= 8 && (text[4] == 'U' || text[4] == 'u') &&
         (text[5] == 'N' || text[5] == 'n') && (text[6] == 'C' || text[6] == 'c') &&
         text[7] == '\\';
}

// "\\?\C:\x" becomes "C:\x" and "\\?\UNC\server\share" "\\server\share";
// other long-path forms ("\\?\Volume{...}") have no shorter spelling.
void remove_long_path_prefix(std::string& text) {
  if (text.size() < 6 || text.compare(0, 4, "\\\\?\\") != 0) return;
  if (is_ascii_letter(text[4]) && text[5] == ':') {
    text.erase(0, 4);
  } else if (is_unc_marker(text)) {
    text.replace(0, 8, "\\\\");
  }
}
#endif

// Where the file name's extension begins, at its "."; the end when the name
// has none.
std::size_t extension_dot(const std::string& path) {
  const std::size_t dot = platform::extension_start(path);
  return dot < platform::file_name_start(path) ? path.size() : dot;
}

}  // namespace

CFilePath::CFilePath(const char* text) : path_(text) { Clean(); }

CFilePath::CFilePath(const std::string& text) : path_(text) { Clean(); }

void CFilePath::Clean() {
  trim(path_);
  unquote(path_);
  trim(path_);
  path_ = platform::expand_environment_strings(path_);
  if (path_.find(kSeparatorDot) != std::string::npos) {
    path_ = platform::canonicalize_path(path_);
  }
#ifdef _WIN32
  remove_long_path_prefix(path_);
#endif
}

void CFilePath::Append(const std::string& component) {
  if (component.empty()) {
    AddBackslash();
  } else {
    platform::append_path(path_, component);
  }
}

void CFilePath::AddBackslash() { platform::add_separator(path_); }

std::string CFilePath::GetTitle() const {
  const std::size_t start = platform::file_name_start(path_);
  return path_.substr(start, extension_dot(path_) - start);
}

std::string CFilePath::GetExtension() const {
  const std::size_t dot = extension_dot(path_);
  return dot < path_.size() ? path_.substr(dot + 1) : std::string();
}

}  // namespace mendkit
