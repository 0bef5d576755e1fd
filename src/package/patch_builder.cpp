// The packer: checks, names and copies the program file, then walks the
// source folder twice, counting and then writing every file's record.
#include "package/patch_builder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "core/reporter.h"
#include "core/reporting.h"
#include "core/version_triple.h"
#include "package/block_compression.h"
#include "package/data_offset_marker.h"
#include "package/byte_stream.h"
#include "package/patch_format.h"
#include "package/stored_name.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/path_separator.h"

namespace mendkit {

namespace {

constexpr std::uint64_t kLargestStoredFile = 0xFFFFFFFFu;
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

bool has_extension(const std::string& name, const char* extension) {
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) return false;
  const std::string tail = name.substr(dot);
  return std::equal(tail.begin(), tail.end(), extension, extension + std::char_traits<char>::length(extension),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

std::string join(const std::string& folder, const std::string& name) {
  return folder + platform::kPathSeparator + name;
}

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


namespace {

// Where the counting pass writes: nowhere.
class NullSink final : public ByteSink {
 public:
  void write(const void*, std::size_t) override {}
};

// One build: the two passes over the source folder and their counters.
class PatchBuilder {
 public:
  explicit PatchBuilder(const PackRequest& request) : request_(request) {}

  PackResult build_patch_executable();

 private:
  std::string copy_program_image(platform::File& source, platform::File& output);
  std::string append_patch_payload(platform::File& output);
  std::string append_payload_passes(ByteSink& output);
  void append_patch_header();
  // Writes one block; the counting pass writes nothing.
  void append_block(const void* bytes, std::uint32_t count) { write_block(*sink_, bytes, count); }
  std::string add_patch_folder(const std::string& folder);
  std::string add_patch_file(const std::string& fullPath, std::uint64_t listedSize);
  std::string check_file(const std::string& fullPath, const std::string& storedName,
                         std::uint64_t size) const;
  std::string write_file_blocks(platform::File& input, const std::string& name,
                                const std::string& fullPath);
  // The file's blocks through the workers; blocks are written as they come
  // back, in order. Returns the bytes read.
  std::uint64_t write_compressed_blocks(platform::File& input, const std::string& name,
                                        std::uint32_t blockCount);
  // Progress and the pause after the data block numbered written (1-based).
  void after_block_written(const std::string& name, std::uint32_t blockCount,
                           std::uint32_t written);
  void show_progress(const std::string& name, const std::string& suffix);
  PackResult end(std::string text, bool built = false) const {
    return {built, std::move(text), filesDone_, filesTotal_};
  }

  const PackRequest& request_;
  std::string root_;  // the source folder made absolute; stored names are cut from it
  std::uint32_t filesDone_ = 0;
  std::uint32_t filesTotal_ = 0;
  bool writingPass_ = false;
  bool windowsBase_ = false;  // the image copied is a Windows program
  NullSink nowhere_;
  ByteSink* sink_ = &nowhere_;
  std::vector<std::uint8_t> blockBuffer_;
  std::unique_ptr<BlockCompression> compression_;  // levels 1 to 9, writing pass only
};

PackResult PatchBuilder::build_patch_executable() {
  if (request_.patchFolder.empty() || request_.patchExecutable.empty()) {
    return end("No executable selected");
  }
  if (!request_.updateVersion.empty() && !parse_version_triple(request_.updateVersion)) {
    return end("Invalid version");
  }
  if (!request_.compressLevel) {
    return end("Invalid compression level: -compress_level takes a digit from 0 to 9");
  }
  const std::string& programPath = request_.programPath;
  platform::File source;
  if (const platform::ErrorCode error = source.open(programPath, platform::kReadExclusive)) {
    report_system_error(request_.reporter, "Unable to open this file for copying.", error,
                        request_.settings);
    return end("Unable to open this file for copying");
  }
  if (std::string refusal = check_program_file_size(source.length(), programPath);
      !refusal.empty()) {
    return end(std::move(refusal));
  }
  const std::string outputPath =
      patch_output_path(programPath, request_.patcherName, request_.updateVersion,
                        request_.settings.applicationShortName);
  if (outputPath.empty()) return end("Invalid name for patcher exe");
  platform::File output;
  if (const platform::ErrorCode error = output.open(outputPath, platform::kCreateExclusive)) {
    report_system_error(request_.reporter, "Unable to create new executable image.", error,
                        request_.settings);
    return end("Unable to create new executable image.\n" + outputPath);
  }
  output.make_executable();
  std::string text = copy_program_image(source, output);
  if (text.empty()) text = append_patch_payload(output);
  if (!text.empty()) return end(std::move(text));
  return end(std::string("Completed - ") + std::to_string(filesDone_) +
                 (filesDone_ == 1 ? " file added to patch executable"
                                  : " files added to patch executable"),
             true);
}

std::string PatchBuilder::copy_program_image(platform::File& source, platform::File& output) {
  const auto length = static_cast<std::uint32_t>(source.length());
  std::vector<std::uint8_t> image(length);
  if (source.read(image.data(), length) != length) return "Unable to read this file during copy";
  windowsBase_ = image.size() >= 2 && image[0] == 'M' && image[1] == 'Z';
  const std::string marker =
      request_.programIsOwn ? request_.settings.dataOffsetMarker : find_marker_text(image);
  const bool readsCompressedBlocks = image_reads_compressed_blocks(image, marker);
  if (!stamp_data_offset(image, marker, length)) {
    return "Error writing the exe data offset in the new executable image";
  }
  // A program built before compressed blocks would refuse them as damaged.
  if (*request_.compressLevel > 0 && !readsCompressedBlocks) {
    return "Unable to compress: the patch base cannot read compressed data blocks "
           "(pack it with -compress_level 0)\nFile = " + request_.programPath;
  }
  output.write(image.data(), image.size());
  return {};
}

std::string PatchBuilder::append_patch_payload(platform::File& output) {
  // The payload goes through one buffer; whatever the passes wrote reaches
  // the file, also when a pass failed or a file error ended it.
  BufferedFileSink buffered(output);
  std::string text;
  try {
    text = append_payload_passes(buffered);
  } catch (...) {
    try {
      buffered.flush();
    } catch (...) {
      // The error that ended the pass is the one to report.
    }
    throw;
  }
  buffered.flush();
  return text;
}

std::string PatchBuilder::append_payload_passes(ByteSink& output) {
  // The walk changes the current folder, so a relative source folder is made
  // absolute once, before it starts; the stored names are cut from it.
  root_ = platform::full_path(request_.patchFolder);
  filesTotal_ = 0;
  filesDone_ = 0;
  std::string text = add_patch_folder(root_);
  if (!text.empty()) return text;
  filesTotal_ = filesDone_;

  // The header and the count are written even for a folder without files,
  // so that the patch always loads and installs (as a patch of no files).
  writingPass_ = true;
  sink_ = &output;
  if (*request_.compressLevel > 0) {
    compression_ = std::make_unique<BlockCompression>(*request_.compressLevel);
  }
  append_patch_header();
  write_count_block(*sink_, filesTotal_);
  filesDone_ = 0;
  text = add_patch_folder(root_);
  if (!text.empty()) return text;
  if (filesDone_ != filesTotal_) {
    return "The source folder changed while the patch was built (" + std::to_string(filesTotal_) +
           " files counted, " + std::to_string(filesDone_) +
           " written); please build again\nfolder = " + request_.patchFolder;
  }
  return {};
}

void PatchBuilder::append_patch_header() {
  const ApplicationSettings& settings = request_.settings;
  write_patch_header(*sink_, {request_.updateVersion, settings.applicationPatchVersion,
                              settings.applicationLongName, settings.applicationShortName,
                              settings.applicationExe, settings.minimumMajorVersion});
}

std::string PatchBuilder::add_patch_folder(const std::string& folder) {
  std::string current;
  if (platform::get_current_directory(current) != platform::error::kSuccess) {
    return "Error getting the current working directory";
  }
  if (platform::set_current_directory(folder) != platform::error::kSuccess) {
    return "Error setting current working directory.\nfolder = " + folder;
  }
  std::vector<platform::DirectoryEntry> entries;
  if (platform::list_current_directory(entries) != platform::error::kSuccess) {
    return "Error adding files to add to patch\nfolder = " + folder;
  }
  for (const auto& entry : entries) {
    std::string text;
    if (entry.isFolder) {
      if (entry.name == "." || entry.name == ".." || has_extension(entry.name, ".app")) continue;
      text = add_patch_folder(join(folder, entry.name));
    } else {
      if (has_extension(entry.name, ".dmg")) continue;
      text = add_patch_file(join(folder, entry.name), entry.size);
    }
    if (!text.empty()) return text;
  }
  return {};
}

std::string PatchBuilder::check_file(const std::string& fullPath, const std::string& storedName,
                                     std::uint64_t size) const {
  if (platform::kPathSeparator != '\\') {
    // A backslash in a name made here would be stored as a folder separator
    // and the file installed elsewhere.
    if (fullPath.find('\\', root_.size()) != std::string::npos) {
      return "Unable to add a file whose name contains a backslash\nFile = " + fullPath;
    }
    // Names such as "a:b" (or "CON" for Windows) are fine here but refused
    // by the installer.
    const NameRules rules = windowsBase_ ? NameRules::windows : NameRules::linux;
    if (!is_confined_name(storedName, rules) || !name_fits_platform(storedName, rules)) {
      return "Unable to add a file whose name an installer would refuse\nFile = " + fullPath;
    }
    // Windows reads names in its own code page, not as Linux's UTF-8.
    if (windowsBase_ && std::any_of(storedName.begin(), storedName.end(),
                                    [](char c) { return static_cast<unsigned char>(c) > 127; })) {
      return "Unable to add a file whose name Windows would read differently\nFile = " + fullPath;
    }
  }
  if (size > kLargestStoredFile) {
    return "Unable to add a file of 4 GiB or more to a patch\nFile = " + fullPath;
  }
  return {};
}

std::string PatchBuilder::add_patch_file(const std::string& fullPath, std::uint64_t listedSize) {
  std::string name = fullPath.substr(std::min(root_.size(), fullPath.size()));
  // Stored names always use backslashes, whatever platform built the patch.
  std::replace(name.begin(), name.end(), platform::kPathSeparator, '\\');
  ++filesDone_;
  show_progress(name, "");
  // Files that cannot be stored are refused before anything of the payload
  // is written, and again here should a file have grown since.
  if (std::string refusal = check_file(fullPath, name, listedSize); !refusal.empty()) {
    return refusal;
  }
  if (!writingPass_) return {};

  write_text_block(*sink_, name);
  platform::File input;
  if (const platform::ErrorCode error = input.open(fullPath, platform::kReadExclusive)) {
    const std::string text = "Error opening data file\nFile = " + fullPath;
    report_system_error(request_.reporter, text, error, request_.settings);
    return text;
  }
  return write_file_blocks(input, name, fullPath);
}

std::string PatchBuilder::write_file_blocks(platform::File& input, const std::string& name,
                                            const std::string& fullPath) {
  if (blockBuffer_.empty()) blockBuffer_.resize(kDataBlockSize);
  const std::uint64_t length = input.length();
  if (length > kLargestStoredFile) {
    return "Unable to add a file of 4 GiB or more to a patch\nFile = " + fullPath;
  }
  const std::uint32_t blockCount = block_count_for(length);
  write_count_block(*sink_, blockCount);
  std::uint64_t total = 0;
  if (compression_) {
    total = write_compressed_blocks(input, name, blockCount);
  } else {
    for (std::uint32_t remaining = blockCount; remaining > 0; --remaining) {
      const std::size_t got = input.read(blockBuffer_.data(), kDataBlockSize);
      append_block(blockBuffer_.data(), static_cast<std::uint32_t>(got));
      total += got;
      after_block_written(name, blockCount, blockCount - remaining + 1);
    }
  }
  if (total != length) {
    return "Error reading/writing file blocks to patch executable\nFile = " + fullPath;
  }
  return {};
}

std::uint64_t PatchBuilder::write_compressed_blocks(platform::File& input,
                                                    const std::string& name,
                                                    std::uint32_t blockCount) {
  std::uint32_t written = 0;
  const BlockCompression::BlockWriter write = [&](std::span<const std::uint8_t> stored,
                                                  bool compressed) {
    const auto count = static_cast<std::uint32_t>(stored.size());
    if (compressed) {
      write_compressed_block(*sink_, stored.data(), count);
    } else {
      append_block(stored.data(), count);
    }
    after_block_written(name, blockCount, ++written);
  };
  std::uint64_t total = 0;
  compression_->start_file();
  try {
    for (std::uint32_t block = 0; block < blockCount; ++block) {
      const std::span<std::uint8_t> room = compression_->next_block(write);
      const std::size_t got = input.read(room.data(), room.size());
      compression_->submit(got);
      total += got;
    }
  } catch (...) {
    // A refused read ends the build; the blocks read before it are written
    // first, as a pack without compression would have written them.
    try {
      compression_->finish_file(write);
    } catch (...) {
      // The error that ended the file is the one to report.
    }
    throw;
  }
  compression_->finish_file(write);
  return total;
}

void PatchBuilder::after_block_written(const std::string& name, std::uint32_t blockCount,
                                       std::uint32_t written) {
  if (written < blockCount) {
    const auto percent = std::uint64_t{written - 1} * 100 / blockCount;
    show_progress(name, " (" + std::to_string(percent) + "%)");
  }
  // The pause leaves the disk to other programs while a pack runs.
  if (request_.blockPauseMilliseconds > 0) {
    platform::sleep_milliseconds(request_.blockPauseMilliseconds);
  }
}

void PatchBuilder::show_progress(const std::string& name, const std::string& suffix) {
  request_.reporter.set_status_lines("Total files to be added " + std::to_string(filesTotal_),
                                     "Adding file " + std::to_string(filesDone_) + ": " + name +
                                         suffix);
}

}  // namespace

PackResult build_patch_executable(const PackRequest& request) {
  return PatchBuilder(request).build_patch_executable();
}

}  // namespace mendkit
