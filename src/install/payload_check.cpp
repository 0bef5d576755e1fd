// The plan checked against the installation folder before the first write.
#include "install/payload_check.h"

#include <set>
#include <vector>

#include "core/reporter.h"
#include "core/reporting.h"
#include "install/delta_bases.h"
#include "install/space_check.h"
#include "install/target_folders.h"
#include "package/stored_name.h"
#include "platform/held_folder.h"

namespace mendkit {

std::string name_read_failure(std::uint32_t index) {
  return "Error reading file name from file " + std::to_string(index);
}

std::string name_refusal(std::uint32_t index, const std::string& storedName) {
  return "Invalid update file name " + std::to_string(index) + ": " + storedName;
}

std::string block_count_failure(const std::string& targetPath) {
  return "Error reading file block\nFile = " + targetPath;
}

std::string data_block_failure(std::uint32_t index) {
  return "Error reading file block " + std::to_string(index);
}

// Nothing is put between the folder and the converted stored name, so any separator between them
// has to come from one of the two strings.
std::string target_path_for(const std::string& installationFolder, const std::string& storedName) {
  return installationFolder + stored_name_as_path(storedName);
}

// The box text joins with " - " while the returned text does not; targetRefused is set so callers
// can tell a target that cannot be written from a damaged payload.
RecordCheck refuse_target(const std::string& targetPath, std::uint32_t code, Reporter& reporter,
                          const ApplicationSettings& settings) {
  report_system_error(reporter, "Error creating update file - " + targetPath, code, settings);
  return {"Error creating update file " + targetPath, true};
}

// Part::none yields the empty string, the same "no fault" meaning an empty RecordCheck::error has;
// only blockCount names the target path instead of the zero-based index.
std::string plan_fault_text(const PlanFault& fault, const std::string& installationFolder) {
  using Part = PlanFault::Part;
  switch (fault.part) {
    case Part::none:
      return {};
    case Part::header:
      return "read_patch_data(): Error reading patch information details";
    case Part::fileCount:
      return "Error reading total file count";
    case Part::name:
      return name_read_failure(fault.index);
    case Part::unconfinedName:
      return name_refusal(fault.index, fault.storedName);
    case Part::blockCount:
      return block_count_failure(target_path_for(installationFolder, fault.storedName));
    case Part::dataBlock:
      return data_block_failure(fault.index);
  }
  // Reached only for a part value outside the enumerators, which is then reported as a data block
  // fault.
  return data_block_failure(fault.index);
}

RecordCheck check_targets(const PayloadPlan& plan, const platform::HeldFolder& root,
                          Reporter& reporter, const ApplicationSettings& settings,
                          const DeltaBases* bases) {
  const std::string& folder = root.path();
  platform::VolumeSpace space;
  // When the volume cannot report its space, all limits become maximal and the unit 1, so rounding
  // leaves sizes unchanged and space_refusal never refuses.
  if (root.free_space(space) != platform::error::kSuccess) {
    space = {UINT64_MAX, 1, UINT64_MAX};  // a volume that cannot tell is not refused for it
  }
  SpaceNeeded needed(space.allocationUnit);
  std::set<std::string> newFolders;
  FolderChain chain(root);
  for (std::size_t index = 0; index < plan.files.size(); ++index) {
    const PlannedFile& file = plan.files[index];
    // Delta records skip the name and path checks here. A patch base counts its new size against
    // its old one, and any other non-none state adds nothing at all.
    if (const DeltaBases::State state = bases ? bases->state(index) : DeltaBases::State::none;
        state != DeltaBases::State::none) {
      // Reached and read already; held against writers, it is replaced by
      // the rename alone.
      if (state == DeltaBases::State::patch) needed.add_file(file.size, file.oldSize, true);
      continue;
    }
    // An overlong name is refused with kFilenameTooLong before any folder is opened for it.
    if (!name_fits_platform(file.storedName)) {
      return refuse_target(target_path_for(folder, file.storedName),
                           platform::error::kFilenameTooLong, reporter, settings);
    }
    const TargetName target = split_stored_name(file.storedName);
    TargetFacts facts;
    // Missing folders come back as success with foldersPresent short of the full depth; only a
    // real obstacle gives a nonzero code.
    if (const platform::ErrorCode code = check_target(chain, target, &facts)) {
      return refuse_target(target_path_for(folder, file.storedName), code, reporter, settings);
    }
    std::string key;
    // The key grows as "\a", then "\a\b", so a folder is counted once per full path. For example,
    // with a present, the targets a\b\x and a\b\y add one folder for "\a\b", not two.
    for (std::size_t depth = 0; depth < target.folders.size(); ++depth) {
      key += '\\' + target.folders[depth];
      if (depth >= facts.foldersPresent && newFolders.insert(key).second) needed.add_folder();
    }
    // A link at the leaf arrives here as present with size 0, so it frees nothing.
    needed.add_file(file.size, facts.leafSize, facts.leafPresent);
  }
  // The space check runs only after every target passed. It gives a box and a result with
  // spaceShort set and targetRefused clear.
  if (std::string refusal = space_refusal(needed, space); !refusal.empty()) {
    reporter.message_box(refusal, message_caption(settings));
    return {std::move(refusal), false, true};
  }
  // An empty error with every flag clear means the whole plan passed.
  return {};
}

}  // namespace mendkit
