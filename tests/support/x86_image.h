// A stand-in for an executable: a PE header for AMD64, then machine code
// whose many CALLs reach a few functions, as real programs' calls do.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace mendkit::test {

inline std::string x86_image(std::size_t size, unsigned seed) {
  std::string file(0x98, '\0');
  file[0] = 'M';
  file[1] = 'Z';
  file[0x3C] = static_cast<char>(0x80);
  file.replace(0x80, 2, "PE");
  file[0x84] = static_cast<char>(0x64);
  file[0x85] = static_cast<char>(0x86);
  std::mt19937 random(seed);
  const std::uint32_t targets[] = {0x1000, 0x2400, 0x9000, 0x20000};
  while (file.size() < size) {
    const std::uint32_t target = targets[random() % 4];
    const auto displacement = static_cast<std::uint32_t>(target - (file.size() + 5));
    file += static_cast<char>(0xE8);
    for (int i = 0; i < 4; ++i) file += static_cast<char>(displacement >> (8 * i));
    file += "\x48\x89\xC1";  // an instruction or two between the calls
    if (random() % 3 == 0) file += "\x48\x83\xC4\x28";
  }
  file.resize(size);
  return file;
}

}  // namespace mendkit::test
