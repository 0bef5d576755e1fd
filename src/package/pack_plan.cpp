// Planning a delta pack: each file against the old version's, by size and
// content hash.
#include "package/pack_plan.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/text_case.h"
#include "package/checksum.h"
#include "package/file_bytes.h"
#include "platform/file.h"

namespace mendkit {

namespace {

// The content hash of a whole file; false when it cannot be opened.
bool hash_file(const std::string& path, ContentHash& hash, platform::ErrorCode& code) {
  platform::File file;
  if ((code = file.open(path, platform::kReadSharedWithReaders)) != platform::error::kSuccess) {
    return false;
  }
  std::vector<std::uint8_t> buffer(1 << 20);
  hash = file_content_hash(file, buffer);
  return true;
}

}  // namespace

// The name must start with a backslash and hold no other one, so "\tk.exe" can pass and
// "\sub\tk.exe" never does; a name of one character is refused as well.
bool is_carried_whole(const std::string& storedName, const std::string& applicationExe) {
  // Only the installation folder's own files: post-update looks nowhere else.
  if (storedName.size() < 2 || storedName[0] != '\\' || storedName.find('\\', 1) != std::string::npos) {
    return false;
  }
  const std::string name = storedName.substr(1);
  if (same_text_ignoring_case(name, applicationExe)) return true;
  // The application's name less its last extension: "tk.exe" gives "tk". A name without a dot is
  // kept whole, since substr then takes everything.
  const std::string title = applicationExe.substr(0, applicationExe.find_last_of('.'));
  const auto dot = name.find_last_of('.');
  // The extension is compared ignoring case, but the prefix test (rfind at 0) is case-sensitive.
  // With "tk.exe", "\tk_a.EXE" passes and "\TK_a.exe" does not.
  return dot != std::string::npos && same_text_ignoring_case(name.substr(dot + 1), "exe") &&
         name.rfind(title + "_", 0) == 0;
}

PackPlan plan_pack(std::vector<SourceFile> files, const std::vector<SourceFile>& base,
                   const std::string& applicationExe) {
  PackPlan plan;
  // Points into base, which the caller keeps for the whole call. A stored name seen twice in base
  // keeps its first entry.
  std::map<std::string, const SourceFile*> old;
  for (const SourceFile& file : base) old.emplace(file.storedName, &file);
  std::set<std::string> present;
  for (SourceFile& file : files) {
    present.insert(file.storedName);
    // The file is moved in here, so from here on only planned.file is read.
    PlannedSource planned{std::move(file), PackAction::whole, {}};
    const auto found = old.find(planned.file.storedName);
    if (found != old.end() && !is_carried_whole(planned.file.storedName, applicationExe)) {
      const SourceFile& before = *found->second;
      planned.action = PackAction::delta;
      planned.basePath = before.fullPath;
      // Only equal sizes are hashed. A size change stays a delta without reading either file.
      if (before.size == planned.file.size) {
        ContentHash was{}, is{};
        // The first unreadable file ends the plan, returning the files planned so far with
        // failedPath and failedCode set.
        if (!hash_file(before.fullPath, was, plan.failedCode)) {
          plan.failedPath = before.fullPath;
          return plan;
        }
        if (!hash_file(planned.file.fullPath, is, plan.failedCode)) {
          plan.failedPath = planned.file.fullPath;
          return plan;
        }
        if (was == is) planned.action = PackAction::unchanged;
      }
    }
    plan.files.push_back(std::move(planned));
  }
  // In base's order, after every new file was recorded in present.
  for (const SourceFile& file : base) {
    if (present.count(file.storedName) == 0) plan.leftInPlace.push_back(file.storedName);
  }
  return plan;
}

}  // namespace mendkit
