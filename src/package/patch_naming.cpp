// Naming the patch a build writes, and what program files can carry one.
#include "package/patch_naming.h"

namespace mendkit {

namespace {

// The payload offset is read back as a signed 32-bit value and must be > 0.
constexpr std::uint64_t kLargestProgramFile = 0x7FFFFFFFu;

// Windows names its programs "name.exe" and accepts either separator; Linux
// programs carry no extension.
#ifdef _WIN32
constexpr const char* kSeparators = "\\/";
constexpr bool kProgramsHaveExtensions = true;
#else
constexpr const char* kSeparators = "/";
constexpr bool kProgramsHaveExtensions = false;
#endif

}  // namespace

std::string patch_output_path(const std::string& ownPath, const std::string& patcherName,
                              const std::string& updateVersion, const std::string& shortName) {
  if (!patcherName.empty()) return patcherName;
  if (ownPath.empty()) return {};
  // The version goes before the first "." of the file name, never of a folder.
  const auto nameStart = ownPath.find_last_of(kSeparators) + 1;  // npos + 1 == 0
  const auto firstDot = ownPath.find('.', nameStart);
  if (firstDot == std::string::npos && kProgramsHaveExtensions) return {};
  if (!updateVersion.empty()) {
    if (firstDot == std::string::npos) return ownPath + " " + updateVersion;
    return ownPath.substr(0, firstDot) + " " + updateVersion + ownPath.substr(firstDot);
  }
  std::string path = ownPath.substr(0, nameStart) + shortName + "  Patch Packer.exe";
  if (path == ownPath) path += "-2";
  return path;
}

std::string check_program_file_size(std::uint64_t length, const std::string& path) {
  if (length <= kLargestProgramFile) return {};
  return "Unable to build from a program file of 2 GiB or more\nFile = " + path;
}


}  // namespace mendkit
