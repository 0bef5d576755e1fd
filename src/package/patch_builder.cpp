// The packer: checks, names and copies the program file, then walks the
// source folder twice, counting and then writing every file's record.
#include "package/patch_builder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/reporter.h"
#include "core/reporting.h"
#include "core/version_triple.h"
#include "package/data_offset_marker.h"
#include "package/byte_stream.h"
#include "package/patch_format.h"
#include "package/stored_name.h"
#include "package/stream_payload_writer.h"
#include "package/zstd_stream.h"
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
  // Reads the whole program file; false when it holds fewer bytes than its length.
  bool load_program_image(platform::File& source);
  bool image_holds_marker() const;
  // Stamps the payload's offset into the image read and writes it out.
  std::string copy_program_image(platform::File& output);
  std::string append_patch_payload(platform::File& output);
  std::string append_payload_passes(PatchableSink& output);
  PatchHeader patch_header() const;
  // Writes one block; the counting pass writes nothing.
  void append_block(const void* bytes, std::uint32_t count) { write_block(*sink_, bytes, count); }
  std::string add_patch_folder(const std::string& folder);
  std::string add_patch_file(const std::string& fullPath, std::uint64_t listedSize);
  std::string check_file(const std::string& fullPath, const std::string& storedName,
                         std::uint64_t size) const;
  std::string write_file_blocks(platform::File& input, const std::string& name,
                                const std::string& fullPath);
  // The file's content into the payload's stream. Returns the bytes read.
  std::uint64_t write_stream_record(platform::File& input, const std::string& name,
                                    std::uint64_t length);
  // Progress and the pause after the data block numbered written (1-based).
  void after_block_written(const std::string& name, std::uint32_t blockCount,
                           std::uint32_t written);
  void show_progress(const std::string& name, const std::string& suffix);
  void pause() const;
  PackResult end(std::string text, bool built = false) const {
    return {built, std::move(text), filesDone_, filesTotal_};
  }

  const PackRequest& request_;
  std::string root_;  // the source folder made absolute; stored names are cut from it
  std::uint32_t filesDone_ = 0;
  std::uint32_t filesTotal_ = 0;
  bool writingPass_ = false;
  bool windowsBase_ = false;  // the image copied is a Windows program
  std::vector<std::uint8_t> image_;  // the program file, until it is copied
  std::string marker_;               // the marker text found in it
  NullSink nowhere_;
  ByteSink* sink_ = &nowhere_;
  std::vector<std::uint8_t> blockBuffer_;
  std::unique_ptr<StreamPayloadWriter> stream_;  // levels 1 and up, writing pass only
};

PackResult PatchBuilder::build_patch_executable() {
  if (request_.patchFolder.empty() || request_.patchExecutable.empty()) {
    return end("No executable selected");
  }
  if (!request_.updateVersion.empty() && !parse_version_triple(request_.updateVersion)) {
    return end("Invalid version");
  }
  if (!request_.compressLevel) {
    return end("Invalid compression level: -compress_level takes a number from 0 to 22");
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
  // The program is read before the output is made, so that a base that
  // cannot read the payload asked for is refused with nothing written.
  const bool imageRead = load_program_image(source);
  if (imageRead && *request_.compressLevel > 0 && image_holds_marker() &&
      !image_can_read(image_, marker_, kStreamPayloadCapability)) {
    // A program built before compressed payloads would refuse this one as
    // damaged, or read it as something it is not.
    return end("Unable to compress: the patch base cannot read zstd-compressed payloads "
               "(pack it with -compress_level 0)\nFile = " + programPath);
  }
  platform::File output;
  if (const platform::ErrorCode error = output.open(outputPath, platform::kCreateExclusive)) {
    report_system_error(request_.reporter, "Unable to create new executable image.", error,
                        request_.settings);
    return end("Unable to create new executable image.\n" + outputPath);
  }
  output.make_executable();
  std::string text = imageRead ? copy_program_image(output) : "Unable to read this file during copy";
  if (text.empty()) {
    try {
      text = append_patch_payload(output);
    } catch (const std::bad_alloc&) {
      // zstd takes its memory as the stream starts: the levels from 20 on
      // take more than a 32-bit packer may have.
      text = "Unable to compress at level " + std::to_string(*request_.compressLevel) +
             ": not enough memory (use a lower -compress_level, or the 64-bit or Linux packer)";
    }
  }
  if (!text.empty()) return end(std::move(text));
  return end(std::string("Completed - ") + std::to_string(filesDone_) +
                 (filesDone_ == 1 ? " file added to patch executable"
                                  : " files added to patch executable"),
             true);
}

bool PatchBuilder::load_program_image(platform::File& source) {
  const auto length = static_cast<std::uint32_t>(source.length());
  image_.resize(length);
  if (source.read(image_.data(), length) != length) return false;
  windowsBase_ = image_.size() >= 2 && image_[0] == 'M' && image_[1] == 'Z';
  marker_ = request_.programIsOwn ? request_.settings.dataOffsetMarker : find_marker_text(image_);
  return true;
}

bool PatchBuilder::image_holds_marker() const {
  return marker_.size() >= kDataOffsetMarkerLength &&
         std::search(image_.begin(), image_.end(), marker_.begin(),
                     marker_.begin() + kDataOffsetMarkerLength) != image_.end();
}

std::string PatchBuilder::copy_program_image(platform::File& output) {
  if (!stamp_data_offset(image_, marker_, static_cast<std::uint32_t>(image_.size()))) {
    return "Error writing the exe data offset in the new executable image";
  }
  output.write(image_.data(), image_.size());
  std::vector<std::uint8_t>().swap(image_);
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

std::string PatchBuilder::append_payload_passes(PatchableSink& output) {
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
    stream_ = std::make_unique<StreamPayloadWriter>(
        output, stream_settings_for_level(*request_.compressLevel));
    stream_->write_header(patch_header(), filesTotal_);
  } else {
    write_patch_header(output, patch_header());
    write_count_block(output, filesTotal_);
  }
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

PatchHeader PatchBuilder::patch_header() const {
  const ApplicationSettings& settings = request_.settings;
  return {request_.updateVersion,       settings.applicationPatchVersion,
          settings.applicationLongName, settings.applicationShortName,
          settings.applicationExe,      settings.minimumMajorVersion};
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

  if (!stream_) write_text_block(*sink_, name);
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
  std::uint64_t total = 0;
  if (stream_) {
    total = write_stream_record(input, name, length);
  } else {
    const std::uint32_t blockCount = block_count_for(length);
    write_count_block(*sink_, blockCount);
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

std::uint64_t PatchBuilder::write_stream_record(platform::File& input, const std::string& name,
                                                std::uint64_t length) {
  return stream_->write_file(
      name, length, filesDone_ == filesTotal_,
      [&input](std::uint8_t* buffer, std::size_t count) { return input.read(buffer, count); },
      [&](std::uint64_t percent) {
        show_progress(name, " (" + std::to_string(std::min<std::uint64_t>(percent, 99)) + "%)");
        pause();
      });
}

void PatchBuilder::after_block_written(const std::string& name, std::uint32_t blockCount,
                                       std::uint32_t written) {
  if (written < blockCount) {
    const auto percent = std::uint64_t{written - 1} * 100 / blockCount;
    show_progress(name, " (" + std::to_string(percent) + "%)");
  }
  pause();
}

void PatchBuilder::pause() const {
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
