// The folders below the installation folder that targets go into, walked
// from the held installation folder one name at a time, never through a link.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/held_folder.h"

namespace mendkit {

class Reporter;

// A stored name taken apart: the folders on the way, and the file's name.
struct TargetName {
  std::vector<std::string> folders;
  std::string leaf;
};
TargetName split_stored_name(const std::string& storedName);

// The folders on the way to one target after another, each held inside the
// one before it from the installation folder down. What the previous target
// shares with the next stays held: the payload lists a folder's files
// together, so most targets open no folder at all.
class FolderChain {
 public:
  explicit FolderChain(const platform::HeldFolder& root) : root_(root) {}

  // Holds folders one below the other. The first that cannot be held ends
  // the walk with its code (missing, a file, or a link or reparse point:
  // error::kStoppedOnSymlink); held() then says how many were.
  platform::ErrorCode hold(const std::vector<std::string>& folders);
  std::size_t held() const { return held_.size(); }
  // The deepest folder held: the root when none is.
  const platform::HeldFolder& deepest() const { return held_.empty() ? root_ : held_.back(); }
  // The folder below the deepest one held, just found not there: later
  // targets below it need no second look (the payload lists a folder's
  // files together).
  void note_absent(const std::vector<std::string>& folders);
  bool known_absent(const std::vector<std::string>& folders) const;
  // How many folders on the way to the absent one are there.
  std::size_t absent_depth() const { return absent_.empty() ? 0 : absent_.size() - 1; }

 private:
  const platform::HeldFolder& root_;
  std::deque<platform::HeldFolder> held_;  // a deque: a folder handed out stays where it is
  std::vector<std::string> names_;
  std::vector<std::string> absent_;  // the held names, then the one not there
};

// What the payload check refuses before anything is written, as the code a
// write would fail with: a link or reparse point on the way to the target
// (error::kStoppedOnSymlink), a file where a folder goes (kPathNotFound), a
// folder or a special file where the file goes (kAccessDenied), a target
// that cannot be replaced now (in use: kSharingViolation; denied). Folders
// still missing are no refusal: they are made when their first file is.
// facts, when given, says what is there already.
struct TargetFacts {
  std::size_t foldersPresent = 0;  // of target.folders, from the first on
  bool leafPresent = false;        // a file (or link) stands where the file goes
  std::uint64_t leafSize = 0;      // its size, when a regular file
};
platform::ErrorCode check_target(FolderChain& chain, const TargetName& target,
                                 TargetFacts* facts = nullptr);

// Makes the missing folders of the path, each inside the held one before
// it. A folder that cannot be made is written to the debugger log, as is
// every one after it; the result is the code of the first that failed.
platform::ErrorCode create_folder_path(const platform::HeldFolder& root, const std::vector<std::string>& folders,
                        Reporter& reporter);

// Removes from folder the regular files an interrupted run left under a
// temporary name; links and anything else are left alone.
void remove_leftover_temporaries(const platform::HeldFolder& folder);

}  // namespace mendkit
