// An installation for one install-run test: a folder with a dot and a blank
// in its name, a record under a short name of its own that holds an older
// version, and a patch file whose payload the test writes block by block.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/application_settings.h"
#include "install/install_request.h"
#include "support/recording_reporter.h"
#include "support/temp_dir.h"
#include "unit/records/isolated_machine.h"

namespace mendkit::test {

struct PayloadFile {
  std::string name;                 // as stored: "\a\b.txt"
  std::vector<std::string> blocks;  // its data blocks
};

// Header, file count, then each file's name, block count and data blocks.
std::string payload_bytes(const std::vector<PayloadFile>& files);
// The same files (each its blocks joined) as the packer writes them at a
// compression level: one stream, checksummed records.
std::string stream_payload_bytes(const std::vector<PayloadFile>& files, int level);
// A compressed payload's checksums made right again after a test changed
// its bytes, so that only what the test changed is wrong with it.
std::string resealed(std::string payload);
// Where each block starts: the header's six, the file count, then the records'.
std::vector<std::size_t> block_starts(const std::string& payload);
// The payload with one block's content, or only its length field, replaced.
std::string with_block(std::string payload, std::size_t block, const std::string& content);
std::string with_length(std::string payload, std::size_t block, std::uint32_t length);

// Everything below a folder by "/"-separated relative path: a file gives its
// content, a folder "<folder>". Comparing whole trees also shows that no
// temporary file was left behind.
using Tree = std::map<std::string, std::string>;
Tree tree_of(const std::string& folder);

class InstallTest : public testing::Test {
 protected:
  static constexpr const char* kOldVersion = "9.0.0";
  static constexpr const char* kOldPath = "old installation";

  InstallTest();
  // The installation folder holding only files, the old record, no reports.
  void reset(const Tree& files);
  // Runs install_patch on a patch file holding the payload, with the
  // fixture's request or the one given; the run's final text.
  std::string install(const std::string& payload) { return install(payload, request); }
  std::string install(const std::string& payload, InstallRequest run);
  // A path below the installation folder, from a "/"-separated one.
  std::string path(const std::string& relative) const;
  // The record's "Version" and "Path"; "(none)" for a missing value.
  std::pair<std::string, std::string> record() const;
  std::pair<std::string, std::string> old_record() const { return {kOldVersion, kOldPath}; }
  std::vector<std::string> debug_records() const;

  IsolatedMachine machine;
  TempDir patchDir;
  std::string folder;
  ApplicationSettings settings;  // copied into the request by install()
  RecordingReporter reporter;
  InstallRequest request{reporter, {}, {}, 0, {}, {}, {}, {}};
  InstallResult result;  // of the last install()
};

}  // namespace mendkit::test
