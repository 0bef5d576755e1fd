// Walking, checking and making the folders on the way to each target.
#include "install/target_folders.h"

#include <cerrno>

#include "core/reporter.h"
#include "install/crt_errno.h"
#include "package/stored_name.h"
#include "platform/text_encoding.h"

namespace mendkit {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

TargetName split_stored_name(const std::string& storedName) {
  TargetName name;
  std::string component;
  for (std::size_t i = 0; i < storedName.size(); ++i) {
    const char c = storedName[i];
    // A double-byte character stays whole, even when its second byte is "\".
    if (platform::is_ansi_lead_byte(static_cast<unsigned char>(c)) && i + 1 < storedName.size()) {
      component += c;
      component += storedName[++i];
    } else if (!is_separator(c)) {
      component += c;
    } else if (!component.empty()) {
      name.folders.push_back(std::move(component));
      component.clear();
    }
  }
  name.leaf = std::move(component);
  return name;
}

platform::ErrorCode open_folder_path(const platform::HeldFolder& root,
                                     const std::vector<std::string>& folders,
                                     platform::HeldFolder& folder) {
  const platform::HeldFolder* at = &root;
  platform::HeldFolder held[2];  // the folder reached and the next one
  for (std::size_t i = 0; i < folders.size(); ++i) {
    platform::HeldFolder& next = held[i % 2];
    if (const platform::ErrorCode code = at->open_folder(folders[i], next)) return code;
    at = &next;
  }
  if (!folders.empty()) folder = std::move(held[(folders.size() - 1) % 2]);
  return platform::error::kSuccess;
}

platform::ErrorCode check_target(const platform::HeldFolder& root, const TargetName& target,
                                 TargetFacts* facts) {
  TargetFacts found;
  if (facts == nullptr) facts = &found;
  *facts = {};
  platform::HeldFolder held[2];
  const platform::HeldFolder* at = &root;
  for (std::size_t i = 0; i < target.folders.size(); ++i) {
    facts->foldersPresent = i;
    switch (at->kind_of(target.folders[i])) {
      case platform::EntryKind::none: return platform::error::kSuccess;  // made later
      case platform::EntryKind::link: return platform::error::kStoppedOnSymlink;
      case platform::EntryKind::folder: break;
      default: return platform::error::kPathNotFound;
    }
    platform::HeldFolder& next = held[i % 2];
    if (const platform::ErrorCode code = at->open_folder(target.folders[i], next)) return code;
    at = &next;
  }
  facts->foldersPresent = target.folders.size();
  switch (at->kind_of(target.leaf)) {
    case platform::EntryKind::none: return platform::error::kSuccess;
    case platform::EntryKind::link: facts->leafPresent = true; return platform::error::kSuccess;
    case platform::EntryKind::file:
      facts->leafPresent = true;
      facts->leafSize = at->size_of(target.leaf);
      return at->check_replaceable(target.leaf);
    default: return platform::error::kAccessDenied;
  }
}

platform::ErrorCode create_folder_path(const platform::HeldFolder& root,
                                       const std::vector<std::string>& folders, Reporter& reporter) {
  platform::HeldFolder held[2];
  const platform::HeldFolder* at = &root;
  std::string parent = root.path();
  platform::ErrorCode failed = platform::error::kSuccess, first = platform::error::kSuccess;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const std::string folder = at->path_of(folders[i]);
    if (failed == platform::error::kSuccess) {
      platform::HeldFolder& next = held[i % 2];
      if (at->open_folder(folders[i], next) == platform::error::kSuccess) {
        at = &next;
        parent = folder;
        continue;
      }
      failed = at->make_folder(folders[i]);
      if (failed == platform::error::kSuccess || crt_errno_for(failed) == EEXIST) {
        failed = at->open_folder(folders[i], next);
        if (failed == platform::error::kSuccess) {
          at = &next;
          parent = folder;
          continue;
        }
      }
    } else {
      failed = platform::error::kPathNotFound;  // its parent is not there either
    }
    if (first == platform::error::kSuccess) first = failed;
    // The log speaks the C runtime's errno, as a failed _mkdir would give it.
    reporter.debug_log("\n\nERROR:\n    Failed to create folder: " + parent + "\n    in: " +
                       folder + "\n    Error code: " + std::to_string(crt_errno_for(failed)));
    parent = folder;
  }
  return first;
}

void remove_leftover_temporaries(const platform::HeldFolder& folder) {
  std::vector<platform::DirectoryEntry> entries;
  if (folder.list(entries) != platform::error::kSuccess) return;
  for (const auto& entry : entries) {
    if (is_temporary_name(entry.name) &&
        folder.kind_of(entry.name) == platform::EntryKind::file) {
      static_cast<void>(folder.delete_file(entry.name));  // another run's leftover: best effort
    }
  }
}

}  // namespace mendkit
