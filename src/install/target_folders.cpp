// Walking, checking and making the folders on the way to each target.
#include "install/target_folders.h"

#include <algorithm>
#include <cerrno>

#include "core/reporter.h"
#include "install/crt_errno.h"
#include "package/stored_name.h"
#include "platform/path_separator.h"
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

namespace {

// A walk down from the installation folder, one held folder at a time: each
// is opened by name from the one before it, which stays held meanwhile.
class FolderWalk {
 public:
  explicit FolderWalk(const platform::HeldFolder& root) : at_(&root) {}

  const platform::HeldFolder& at() const { return *at_; }

  platform::ErrorCode enter(const std::string& name) {
    platform::HeldFolder& next = held_[steps_ % 2];
    if (const platform::ErrorCode code = at_->open_folder(name, next)) return code;
    at_ = &next;
    ++steps_;
    return platform::error::kSuccess;
  }

  // The folder reached, when the walk left the root.
  void take(platform::HeldFolder& folder) {
    if (steps_ > 0) folder = std::move(held_[(steps_ - 1) % 2]);
  }

 private:
  const platform::HeldFolder* at_;
  platform::HeldFolder held_[2];
  std::size_t steps_ = 0;
};

}  // namespace

platform::ErrorCode FolderChain::hold(const std::vector<std::string>& folders) {
  std::size_t same = 0;
  while (same < names_.size() && same < folders.size() && names_[same] == folders[same]) ++same;
  held_.resize(same);
  names_.resize(same);
  while (held_.size() < folders.size()) {
    platform::HeldFolder next;
    if (const platform::ErrorCode code = deepest().open_folder(folders[held_.size()], next)) {
      return code;
    }
    held_.push_back(std::move(next));
    names_.push_back(folders[names_.size()]);
  }
  return platform::error::kSuccess;
}

void FolderChain::note_absent(const std::vector<std::string>& folders) {
  absent_.assign(folders.begin(), folders.begin() + static_cast<std::ptrdiff_t>(held() + 1));
}

bool FolderChain::known_absent(const std::vector<std::string>& folders) const {
  return !absent_.empty() && folders.size() >= absent_.size() &&
         std::equal(absent_.begin(), absent_.end(), folders.begin());
}

platform::ErrorCode check_target(FolderChain& chain, const TargetName& target,
                                 TargetFacts* facts) {
  TargetFacts found;
  if (facts == nullptr) facts = &found;
  *facts = {};
  if (chain.known_absent(target.folders)) {
    facts->foldersPresent = chain.absent_depth();
    return platform::error::kSuccess;  // made later, with the target before
  }
  const platform::ErrorCode held = chain.hold(target.folders);
  facts->foldersPresent = chain.held();
  if (held != platform::error::kSuccess) {
    // Told apart only now, when the folder could not be opened as one.
    switch (chain.deepest().kind_of(target.folders[chain.held()])) {
      case platform::EntryKind::none:
        chain.note_absent(target.folders);
        return platform::error::kSuccess;  // made later
      case platform::EntryKind::link: return platform::error::kStoppedOnSymlink;
      case platform::EntryKind::folder: return held;
      default: return platform::error::kPathNotFound;
    }
  }
  // One look at the leaf: what it is, its size, and whether it could be replaced.
  platform::ErrorCode replaceable = platform::error::kSuccess;
  switch (chain.deepest().inspect(target.leaf, facts->leafSize, replaceable)) {
    case platform::EntryKind::none: return platform::error::kSuccess;
    case platform::EntryKind::link:
      facts->leafPresent = true;
      facts->leafSize = 0;
      return platform::error::kSuccess;
    case platform::EntryKind::file:
      facts->leafPresent = true;
      return replaceable;
    default: return platform::error::kAccessDenied;
  }
}

platform::ErrorCode create_folder_path(const platform::HeldFolder& root,
                                       const std::vector<std::string>& folders, Reporter& reporter) {
  FolderWalk walk(root);
  std::string parent = root.path();
  platform::ErrorCode failed = platform::error::kSuccess, first = platform::error::kSuccess;
  for (const std::string& name : folders) {
    // Named from the folder before it, also below one that could not be made.
    const char last = parent.empty() ? '\0' : parent.back();
    const std::string folder =
        parent + (last == '/' || last == '\\' ? "" : std::string(1, platform::kPathSeparator)) + name;
    if (failed == platform::error::kSuccess) {
      if (walk.enter(name) == platform::error::kSuccess) {
        parent = folder;
        continue;
      }
      failed = walk.at().make_folder(name);
      if (failed == platform::error::kSuccess || crt_errno_for(failed) == EEXIST) {
        failed = walk.enter(name);
        if (failed == platform::error::kSuccess) {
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
  std::vector<std::string> names;
  if (folder.list_names(names) != platform::error::kSuccess) return;
  for (const std::string& name : names) {
    if (is_temporary_name(name) && folder.kind_of(name) == platform::EntryKind::file) {
      static_cast<void>(folder.delete_file(name));  // another run's leftover: best effort
    }
  }
}

}  // namespace mendkit
