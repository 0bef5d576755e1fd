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

ReplacementFile::~ReplacementFile() { discard(); }

}  // namespace mendkit::platform
