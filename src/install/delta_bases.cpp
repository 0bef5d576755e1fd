// Checking the installed files that delta records apply to, by size and
// XXH3-128, before anything is written.
#include "install/delta_bases.h"

#include <algorithm>
#include <optional>

#include "install/target_folders.h"
#include "package/checksum.h"
#include "package/file_bytes.h"
#include "platform/held_folder.h"
#include "platform/process.h"

namespace mendkit {

namespace {

constexpr std::size_t kPiece = 1 << 20;

}  // namespace

std::string base_differs_text(const std::string& targetPath) {
  return "Unable to update " + targetPath + ": it differs from the version this patch was made for";
}

RecordCheck DeltaBases::check(const PayloadPlan& plan, const platform::HeldFolder& root,
                              Reporter& reporter, const ApplicationSettings& settings) {
  states_.assign(plan.files.size(), State::none);
  held_.clear();
  held_.resize(plan.files.size());
  // Every old file stays open until it is replaced: a patch of thousands
  // of changed files must not run out of descriptors half way.
  platform::allow_open_files(static_cast<std::size_t>(
      std::count_if(plan.files.begin(), plan.files.end(),
                    [](const PlannedFile& file) { return file.is_delta(); })));
  FolderChain chain(root);
  std::vector<std::uint8_t> buffer;
  struct Unopened {
    std::string path;
    platform::ErrorCode code;
  };
  std::optional<Unopened> unopened;
  for (std::size_t index = 0; index < plan.files.size(); ++index) {
    const PlannedFile& file = plan.files[index];
    if (!file.is_delta()) continue;
    const std::string path = target_path_for(root.path(), file.storedName);
    const RecordCheck differs{base_differs_text(path), false, false, true};
    const TargetName target = split_stored_name(file.storedName);
    // A folder or file that is missing, or a link, is no version of the file.
    if (chain.hold(target.folders) != platform::error::kSuccess) return differs;
    const platform::HeldFolder& folder = chain.deepest();
    std::uint64_t size = 0;
    if (folder.kind_of(target.leaf, &size) != platform::EntryKind::file ||
        (size != file.oldSize && size != file.size)) {
      return differs;
    }
    platform::File old;
    if (const platform::ErrorCode code = folder.open_for_reading(target.leaf, old)) {
      if (!unopened) unopened = Unopened{path, code};
      continue;
    }
    if (buffer.empty()) buffer.resize(kPiece);
    const std::uint64_t length = old.length();
    const ContentHash hash = file_content_hash(old, buffer);
    if (length == file.oldSize && hash == file.oldHash) {
      states_[index] = State::patch;
      held_[index] = std::move(old);
    } else if (length == file.size && hash == file.contentHash) {
      states_[index] = State::current;
    } else {
      return differs;
    }
  }
  if (unopened) return refuse_target(unopened->path, unopened->code, reporter, settings);
  return {};
}

}  // namespace mendkit
