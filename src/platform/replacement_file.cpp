// What replacing a file does alike on every platform: naming the temporary file.
#include "platform/replacement_file.h"

#include <random>

#include "platform/file.h"

namespace mendkit::platform {

std::string ReplacementFile::temporary_name() {
  // Seeded once from the system's entropy: names no other file has by chance.
  static std::mt19937_64 generator{std::random_device{}() ^
                                   (std::uint64_t{std::random_device{}()} << 32)};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = kTemporaryPrefix;
  std::uint64_t bits = generator();
  for (int i = 0; i < 16; ++i, bits >>= 4) name += kDigits[bits & 0xF];
  return name + kTemporarySuffix;
}

ReplacementFile::~ReplacementFile() { discard(); }

ErrorCode ReplacementFile::open_over(const HeldFolder& folder, const std::string& name,
                                     File& held) noexcept {
  discard();
  folder_ = &folder;
  name_ = name;
  target_ = held.handle();
  held_ = &held;
  const ErrorCode code = create_temporary();
  if (code != error::kSuccess) close_files();
  return code;
}

void ReplacementFile::discard() noexcept {
  close_files();
  if (temporary_.empty() || folder_ == nullptr) return;
  static_cast<void>(folder_->delete_file(temporary_));  // best effort: nothing else to report to
  temporary_.clear();
}

ErrorCode ReplacementFile::settle(ErrorCode renamed) noexcept {
  if (renamed != error::kSuccess) {
    discard();
    return renamed;
  }
  temporary_.clear();  // it is the target now
  return error::kSuccess;
}

}  // namespace mendkit::platform
