// Naming the patch a build writes, and what program files can carry one.
#pragma once

#include <cstdint>
#include <string>

namespace mendkit {

// The path a patch executable is written to: patcherName when given, else
// derived from the program's own path: the version goes before the first "."
// of the file name (after the name on Linux, whose programs have no
// extension); without a version, "<short name>  Patch Packer.exe" in the
// program's folder. Empty when none can be derived.
std::string patch_output_path(const std::string& ownPath, const std::string& patcherName,
                              const std::string& updateVersion, const std::string& shortName);

// Empty when a program file of this length can carry a payload: its offset
// must read back as a positive signed 32-bit value. Otherwise the refusal.
std::string check_program_file_size(std::uint64_t length, const std::string& path);

}  // namespace mendkit
