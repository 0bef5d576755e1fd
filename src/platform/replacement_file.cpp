// What replacing a file does alike on every platform: naming the temporary file.
#include "platform/replacement_file.h"

#include <random>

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

bool ReplacementFile::is_temporary_name(const std::string& name) {
  const std::string prefix = kTemporaryPrefix, suffix = kTemporarySuffix;
  if (name.size() != prefix.size() + 16 + suffix.size()) return false;
  const auto lower = [](char c) {
#ifdef _WIN32
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
#endif
    return c;
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = lower(name[i]);
    const std::size_t digit = i - prefix.size();
    if (i < prefix.size() ? c != prefix[i]
        : digit < 16      ? !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))
                          : c != suffix[i - prefix.size() - 16]) {
      return false;
    }
  }
  return true;
}

ReplacementFile::~ReplacementFile() { discard(); }

}  // namespace mendkit::platform
