/*
 * Checks load_patch_header, which takes the data offset from settings.dataOffsetMarker, reads the
 * header blocks from the program file at that offset into state and settings, and reports what it
 * cannot read. Each test writes a program image of kImageSize 'M' bytes followed by payload bytes,
 * often a prefix of a full header, to see which values arrive and which message appears. The last
 * test reads the same file with PayloadReader and checks that show_header_failure gives the
 * message the load gives.
 */
#include "install/header_loading.h"

#include <gtest/gtest.h>

#include "core/application_settings.h"
#include "core/dialog_state.h"
#include "package/buffered_file_source.h"
#include "package/patch_format.h"
#include "package/payload_plan.h"
#include "support/recording_reporter.h"
#include "support/temp_dir.h"

namespace mendkit {
namespace {

using test::Report;
using Kind = test::Report::Kind;

constexpr std::size_t kImageSize = 0x400;

// Six header fields followed by a file count of zero, as raw bytes.
std::string header_bytes(const PatchHeader& header) {
  MemorySink sink;
  write_patch_header(sink, header);
  write_count_block(sink, 0);
  return {sink.bytes().begin(), sink.bytes().end()};
}

class HeaderLoadingTest : public testing::Test {
 protected:
  HeaderLoadingTest() {
    // The offset is read from the marker's end as hex: "400" gives 0x400, which matches
    // kImageSize.
    settings.dataOffsetMarker = "patch update dataz     400";
    settings.applicationLongName = "Old Name";
    // When loading succeeds, the part after the backslash becomes the new long name:
    // "Larkmoor\Demo App".
    settings.defaultFolderSubPath = "Larkmoor\\Old Name";
  }

  // A program image of kImageSize bytes followed by the given payload bytes.
  void load(const std::string& payload) {
    path = dir.file("patch.exe");
    test::write_file(path, std::string(kImageSize, 'M') + payload);
    load_patch_header(path, state, settings, reporter);
  }

  test::TempDir dir;
  std::string path;
  DialogState state;
  ApplicationSettings settings;
  test::RecordingReporter reporter;
  const std::string full = header_bytes({"9.1.0", "9.1.1", "Demo App", "DA", "da.exe", "9"});
};

TEST_F(HeaderLoadingTest, LoadsEveryValueFromTheMarkedOffset) {
  load(full);
  EXPECT_EQ(state.dataOffset, 0x400);
  EXPECT_EQ(state.updateVersion, "9.1.0");
  EXPECT_EQ(settings.applicationPatchVersion, "9.1.1");
  EXPECT_EQ(settings.applicationLongName, "Demo App");
  EXPECT_EQ(settings.applicationShortName, "DA");
  EXPECT_EQ(settings.applicationExe, "da.exe");
  EXPECT_EQ(settings.minimumMajorVersion, "9");
  EXPECT_EQ(settings.defaultFolderSubPath, "Larkmoor\\Demo App");
  EXPECT_TRUE(reporter.reports.empty());
}

TEST_F(HeaderLoadingTest, PayloadEndingInsideBlockThree) {
  // Text blocks here take five bytes more than their text, so "9.1.0" and "9.1.1" fill 10 bytes
  // each. The first 25 bytes therefore end 5 bytes into block three. The message still names the
  // update version, although blocks one and two were read.
  load(full.substr(0, 25));
  EXPECT_EQ(state.updateVersion, "9.1.0");
  EXPECT_EQ(settings.applicationPatchVersion, "9.1.1");
  EXPECT_EQ(settings.applicationLongName, "?");
  EXPECT_EQ(settings.applicationShortName, "TK2009");  // after the failure: untouched
  EXPECT_EQ(settings.defaultFolderSubPath, "Larkmoor\\Old Name");
  EXPECT_EQ(reporter.reports,
            (std::vector<Report>{{Kind::statusLines, "Failed to retrieve update version", ""}}));
}

TEST_F(HeaderLoadingTest, PayloadEndingInsideTheLengthOfBlockOne) {
  // Three bytes do not even hold block one's length, so the update version becomes "?".
  load(full.substr(0, 3));
  EXPECT_EQ(state.updateVersion, "?");
  EXPECT_EQ(reporter.reports.at(0).first, "Failed to retrieve update version");
}

TEST_F(HeaderLoadingTest, MissingBlockSix) {
  const std::string five = header_bytes({"9.1.0", "9.1.1", "Demo App", "DA", "da.exe", ""});
  // The empty sixth field fills 5 bytes and the count block 8, so the cut leaves exactly five
  // blocks. Only this failure gets its own message, and it leaves the value empty instead of "?".
  load(five.substr(0, five.size() - 5 - 8));  // without block 6 and the count
  EXPECT_EQ(settings.applicationExe, "da.exe");
  EXPECT_EQ(settings.minimumMajorVersion, "");
  EXPECT_EQ(reporter.reports,
            (std::vector<Report>{{Kind::statusLines, "Failed to retrieve minimum major version", ""}}));
}

TEST_F(HeaderLoadingTest, MissingBlockFiveLeavesAnEmptyExecutable) {
  // 10 + 10 + 13 + 7 + 2 = 42 bytes: blocks one to four whole and 2 bytes of block five's length.
  // The message again names the update version.
  const std::string cut = full.substr(0, 10 + 10 + 13 + 7 + 2);
  load(cut);
  EXPECT_EQ(settings.applicationShortName, "DA");
  EXPECT_EQ(settings.applicationExe, "");
  EXPECT_EQ(reporter.reports.at(0).first, "Failed to retrieve update version");
}

TEST_F(HeaderLoadingTest, MarkerWithoutOffsetNeverReadsTheImageAsAHeader) {
  for (const char* marker : {"patch update data 00000000", "patch update dataz  ghijkl"}) {
    // The fixture's state and reports are shared across the loop, so each marker starts from fresh
    // ones.
    state = DialogState();
    reporter.reports.clear();
    settings.dataOffsetMarker = marker;
    load(full);
    EXPECT_EQ(state.updateVersion, "?") << marker;
    // The long name keeps "Old Name" instead of "?", which shows that no header block was read at
    // all.
    EXPECT_EQ(settings.applicationLongName, "Old Name") << marker;
    EXPECT_EQ(reporter.reports.at(0).first, "Failed to retrieve update version");
  }
}

TEST_F(HeaderLoadingTest, UnopenableProgramShowsABoxAndKeepsTheValues) {
  path = dir.file("missing.exe");
  load_patch_header(path, state, settings, reporter);
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].kind, Kind::messageBox);
  // Only the prefix is compared, because the system's text for the error follows it.
  EXPECT_EQ(reporter.reports[0].first.rfind("Unable to open executable.\n\nError 0x00000002 - ", 0),
            0u);
  // After a failed open, the values keep their defaults rather than "?".
  EXPECT_EQ(state.updateVersion, "");
  EXPECT_EQ(settings.defaultFolderSubPath, "Larkmoor\\Old Name");
}

TEST_F(HeaderLoadingTest, TheRunReadsPastTheHeaderOrSaysItIsIncomplete) {
  for (const bool whole : {true, false}) {
    load(whole ? full : full.substr(0, 30));
    platform::File file;
    ASSERT_EQ(file.open(path, platform::kReadSharedWithReaders), platform::error::kSuccess);
    // The payload starts right after the program image.
    file.seek(kImageSize, platform::SeekFrom::begin);
    BufferedFileSource source(file);
    PayloadReader reader(source);
    PatchHeader header;
    PayloadPlan plan;
    if (whole) {
      // read_header and read_file_count return false when the read succeeds.
      EXPECT_FALSE(reader.read_header(header));
      EXPECT_FALSE(reader.read_file_count(plan));  // the file count follows
      continue;
    }
    // Drops the load's own report, so only the one from show_header_failure is compared.
    reporter.reports.clear();
    ASSERT_TRUE(reader.read_header(header));
    show_header_failure(reporter);
    EXPECT_EQ(reporter.reports,
              (std::vector<Report>{{Kind::statusLines, "Failed to retrieve update version", ""}}));
  }
}

}  // namespace
}  // namespace mendkit
