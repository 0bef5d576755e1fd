// The packer's plan: for every file of the new version, whether it is
// carried whole, as a delta against the old version's file, or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/source_walk.h"
#include "platform/system_error.h"

namespace mendkit {

enum class PackAction {
  whole,      // new, or always carried whole: its content in the stream
  delta,      // changed: a delta against basePath, where that is smaller
  unchanged,  // byte-identical to the old version's file: not carried
};

struct PlannedSource {
  SourceFile file;
  PackAction action = PackAction::whole;
  std::string basePath;  // delta: the old version's file of the same stored name
};

struct PackPlan {
  std::vector<PlannedSource> files;      // in the walk's order
  std::vector<std::string> leftInPlace;  // the old version's names the new one lacks
  // A file that could not be opened for the comparison: the pack ends.
  std::string failedPath;
  platform::ErrorCode failedCode = platform::error::kSuccess;
};

// The application's executable ("\tk.exe") and the partners' executables
// beside it ("\tk_a.exe"): post-update processing puts a partner's bytes
// under the application's name, so an installation's tk.exe may be any of
// them, and none can be a delta's base.
bool is_carried_whole(const std::string& storedName, const std::string& applicationExe);

// Compares every file with base's file of the same stored name: size
// first, then the XXH3-128 of both.
PackPlan plan_pack(std::vector<SourceFile> files, const std::vector<SourceFile>& base,
                   const std::string& applicationExe);

}  // namespace mendkit
