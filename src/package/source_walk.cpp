// The walk through the source folder by its listings, and what it refuses.
#include "package/source_walk.h"

#include <algorithm>

#include "core/text_case.h"
#include "platform/directory.h"
#include "platform/path_separator.h"

namespace mendkit {

namespace {

// Compares from the last dot, ignoring case. "Tool.APP" matches ".app", and a name without a dot
// matches nothing.
bool has_extension(const std::string& name, const char* extension) {
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) return false;
  return same_text_ignoring_case(std::string_view(name).substr(dot), extension);
}

std::string join(const std::string& folder, const std::string& name) {
  return folder + platform::kPathSeparator + name;
}

// Recurses through folders in listing order and collects each accepted file. The first non-empty
// message stops the whole walk.
class Walk {
 public:
  Walk(const std::string& root, NameRules rules, const FileShown& shown)
      : root_(root), rules_(rules), shown_(shown) {}

  std::string folder(const std::string& path);

  std::vector<SourceFile> files;

 private:
  std::string file(const std::string& fullPath, std::uint64_t size);
  std::string refusal(const std::string& fullPath, const std::string& storedName) const;

  const std::string& root_;
  NameRules rules_;
  const FileShown& shown_;
};

// Lists each folder by making it the current directory. The returned text is empty on success,
// otherwise the failure message.
std::string Walk::folder(const std::string& path) {
  std::string current;
  if (platform::get_current_directory(current) != platform::error::kSuccess) {
    return "Error getting the current working directory";
  }
  if (platform::set_current_directory(path) != platform::error::kSuccess) {
    return "Error setting current working directory.\nfolder = " + path;
  }
  std::vector<platform::DirectoryEntry> entries;
  if (platform::list_current_directory(entries) != platform::error::kSuccess) {
    return "Error adding files to add to patch\nfolder = " + path;
  }
  for (const auto& entry : entries) {
    std::string text;
    if (entry.isFolder) {
      // "." and ".." are skipped to avoid looping forever. ".app" folders and ".dmg" files are
      // left out of the patch.
      if (entry.name == "." || entry.name == ".." || has_extension(entry.name, ".app")) continue;
      text = folder(join(path, entry.name));
    } else {
      if (has_extension(entry.name, ".dmg")) continue;
      text = file(join(path, entry.name), entry.size);
    }
    // Returns at the first failure. Files collected before it remain in files.
    if (!text.empty()) return text;
  }
  return {};
}

std::string Walk::file(const std::string& fullPath, std::uint64_t size) {
  // The stored name is the path minus the root prefix, and std::min guards against a path shorter
  // than the root. Root "/src" with "/src/a/b.txt" gives "/a/b.txt", stored as "\a\b.txt".
  std::string name = fullPath.substr(std::min(root_.size(), fullPath.size()));
  // Stored names always use backslashes, whatever platform built the patch.
  std::replace(name.begin(), name.end(), platform::kPathSeparator, '\\');
  // Called before the checks, with the 1-based number of the file being looked at.
  shown_(static_cast<std::uint32_t>(files.size() + 1), name);
  if (std::string refused = refusal(fullPath, name); !refused.empty()) return refused;
  if (std::string refused = file_size_refusal(size, fullPath); !refused.empty()) return refused;
  files.push_back({fullPath, std::move(name), size});
  return {};
}

std::string Walk::refusal(const std::string& fullPath, const std::string& storedName) const {
  // Where the separator is a backslash, none of the checks below run.
  if (platform::kPathSeparator == '\\') return {};
  // A backslash in a name made here would be stored as a folder separator
  // and the file installed elsewhere.
  if (fullPath.find('\\', root_.size()) != std::string::npos) {
    return "Unable to add a file whose name contains a backslash\nFile = " + fullPath;
  }
  // Names such as "a:b" (or "CON" for Windows) are fine here but refused
  // by the installer.
  if (!is_confined_name(storedName, rules_) || !name_fits_platform(storedName, rules_)) {
    return "Unable to add a file whose name an installer would refuse\nFile = " + fullPath;
  }
  // Windows reads names in its own code page, not as Linux's UTF-8.
  if (rules_ == NameRules::windows &&
      std::any_of(storedName.begin(), storedName.end(),
                  [](char c) { return static_cast<unsigned char>(c) > 127; })) {
    return "Unable to add a file whose name Windows would read differently\nFile = " + fullPath;
  }
  return {};
}

}  // namespace

// Returns an empty string for any size up to and including kLargestStoredFile.
std::string file_size_refusal(std::uint64_t size, const std::string& fullPath) {
  if (size <= kLargestStoredFile) return {};
  return "Unable to add a file of 4 GiB or more to a patch\nFile = " + fullPath;
}

SourceWalk walk_source_folder(const std::string& root, NameRules installerRules,
                              const FileShown& shown) {
  Walk walk(root, installerRules, shown);
  SourceWalk result;
  // An empty failure means success. The files are moved even on failure, so they hold those
  // accepted before it.
  result.failure = walk.folder(root);
  result.files = std::move(walk.files);
  return result;
}

}  // namespace mendkit
