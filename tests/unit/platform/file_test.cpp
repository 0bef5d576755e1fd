/*
 * Exercises File: opening with kReadSharedWithReaders, kReadExclusive or kCreateExclusive, then
 * reading, writing, seeking and measuring. Opening answers an ErrorCode, while a refused read,
 * write or seek throws FileError; the tests check both paths. They also check how system codes map
 * to FileErrorCause and the message text built for each cause and path.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace mendkit::platform {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

TEST(File, OpeningAMissingFileReportsFileNotFound) {
  TempDir dir;
  File file;
  ErrorCode error = 0;
  // open answers the code instead of throwing; the assignment inside the check keeps that code for
  // the next assertion.
  EXPECT_NE(error = file.open(dir.file("missing.bin"), kReadSharedWithReaders), platform::error::kSuccess);
  EXPECT_EQ(error, error::kFileNotFound);
  // A failed open leaves the File closed.
  EXPECT_FALSE(file.is_open());
}

TEST(File, OpeningAFolderAsAFileIsRefused) {
  TempDir dir;
  File file;
  ErrorCode error = 0;
  // A folder is refused with access denied, not with file-not-found.
  EXPECT_NE(error = file.open(dir.path().string(), kReadSharedWithReaders), platform::error::kSuccess);
  EXPECT_EQ(error, error::kAccessDenied);
}

TEST(File, WritesReadsSeeksAndMeasures) {
  TempDir dir;
  const std::string path = dir.file("data.bin");
  {
    File out;
    ErrorCode error = 0;
    // kCreateExclusive opens the file for writing, and length() counts the bytes written so far
    // through the same handle.
    ASSERT_EQ(error = out.open(path, kCreateExclusive), platform::error::kSuccess);
    out.write("hello world", 11);
    EXPECT_EQ(out.length(), 11u);
  }
  // The writer's scope has ended, closing it, so this shared reader is not refused the way a
  // second opener is in the sharing tests below.
  File in;
  ErrorCode error = 0;
  ASSERT_EQ(error = in.open(path, kReadSharedWithReaders), platform::error::kSuccess);
  // seek answers the new position from the start: 6 is just past "hello ".
  EXPECT_EQ(in.seek(6, SeekFrom::begin), 6u);
  char buffer[16] = {};
  EXPECT_EQ(in.read(buffer, sizeof buffer), 5u);  // fewer bytes at the end is no error
  EXPECT_EQ(std::string(buffer, 5), "world");
  EXPECT_EQ(in.read(buffer, sizeof buffer), 0u);
  // From the end of the 11-byte file, -5 lands at 6, the first byte of "world".
  EXPECT_EQ(in.seek(-5, SeekFrom::end), 6u);
  EXPECT_EQ(in.position(), 6u);
}

TEST(File, CreateTruncatesAnExistingFile) {
  TempDir dir;
  const std::string path = dir.file("old.bin");
  write_file(path, "previous content");
  File out;
  ErrorCode error = 0;
  // kCreateExclusive on an existing file truncates it: the 16 bytes of old content give way to the
  // 3 written.
  ASSERT_EQ(error = out.open(path, kCreateExclusive), platform::error::kSuccess);
  out.write("new", 3);
  out.close();
  EXPECT_EQ(read_file(path), "new");
}

TEST(File, ReadersShareButRefuseWritersAndLeaveTheFileUnharmed) {
  TempDir dir;
  const std::string path = dir.file("shared.bin");
  write_file(path, "keep me");
  File first, second, writer;
  ErrorCode error = 0;
  ASSERT_EQ(error = first.open(path, kReadSharedWithReaders), platform::error::kSuccess);
  EXPECT_EQ(error = second.open(path, kReadSharedWithReaders), platform::error::kSuccess);
  // Two readers may share, but a writer is refused with a sharing violation while either of them
  // is open.
  EXPECT_NE(error = writer.open(path, kCreateExclusive), platform::error::kSuccess);
  EXPECT_EQ(error, error::kSharingViolation);
  first.close();
  second.close();
  // The refused writer's open did not truncate or change the file.
  EXPECT_EQ(read_file(path), "keep me");
}

TEST(File, ExclusiveHolderRefusesEveryOtherOpener) {
  TempDir dir;
  const std::string path = dir.file("held.bin");
  write_file(path, "data");
  File holder, reader, exclusive;
  ErrorCode error = 0;
  // kReadExclusive holds the file against every other opener, shared or exclusive, until it is
  // closed; after close a shared reader is let in.
  ASSERT_EQ(error = holder.open(path, kReadExclusive), platform::error::kSuccess);
  EXPECT_NE(error = reader.open(path, kReadSharedWithReaders), platform::error::kSuccess);
  EXPECT_EQ(error, error::kSharingViolation);
  EXPECT_NE(error = exclusive.open(path, kReadExclusive), platform::error::kSuccess);
  EXPECT_EQ(error, error::kSharingViolation);
  holder.close();
  EXPECT_EQ(error = reader.open(path, kReadSharedWithReaders), platform::error::kSuccess);
}

TEST(File, RefusedOperationsRaiseFileErrorWithTheFullPath) {
  TempDir dir;
  const std::string path = dir.file("refuse.bin");
  write_file(path, "abc");
  File file;
  ErrorCode error = 0;
  ASSERT_EQ(error = file.open(path, kReadSharedWithReaders), platform::error::kSuccess);
  try {
    // A seek before the start throws FileError instead of answering a position.
    file.seek(-10, SeekFrom::begin);
    FAIL() << "a seek before the start must be refused";
  } catch (const FileError& failure) {
    EXPECT_EQ(failure.cause(), FileErrorCause::badSeek);
    EXPECT_EQ(failure.path(), full_path(path));
    // The message is built from the cause and the full path.
    EXPECT_EQ(failure.message(), "Seek failed on " + full_path(path));
  }
  // A file opened with kReadSharedWithReaders refuses a write by throwing.
  EXPECT_THROW(file.write("x", 1), FileError);  // opened for reading only
}

TEST(File, OwnExecutablePathNamesAReadableFile) {
  const std::string own = own_executable_path();
  ASSERT_FALSE(own.empty());
  // Checks only that the path contains the test binary's name, so this must run from the built
  // mendkit_unit_tests executable.
  EXPECT_NE(own.find("mendkit_unit_tests"), std::string::npos);
  File file;
  ErrorCode error = 0;
  ASSERT_EQ(error = file.open(own, kReadSharedWithReaders), platform::error::kSuccess);
  EXPECT_GT(file.length(), 0u);
}

#ifndef _WIN32
TEST(File, FullDiskRaisesDiskFull) {
  File file;
  ErrorCode error = 0;
  // /dev/full opens for writing but fails every write for lack of space, which surfaces as
  // FileErrorCause::diskFull with the system code kDiskFull.
  ASSERT_EQ(error = file.open("/dev/full", kCreateExclusive), platform::error::kSuccess);
  try {
    file.write("x", 1);
    FAIL() << "writing to /dev/full must be refused";
  } catch (const FileError& failure) {
    EXPECT_EQ(failure.cause(), FileErrorCause::diskFull);
    EXPECT_EQ(failure.system_code(), error::kDiskFull);
    EXPECT_EQ(failure.message(), "Disk full while accessing /dev/full.");
  }
}
#endif

// Each known system code maps to its own cause, 0 maps to none, and any unlisted code such as
// 99999 maps to generic.
TEST(FileError, CausesFollowTheSystemCode) {
  EXPECT_EQ(file_error_cause_for(0), FileErrorCause::none);
  EXPECT_EQ(file_error_cause_for(error::kFileNotFound), FileErrorCause::fileNotFound);
  EXPECT_EQ(file_error_cause_for(error::kPathNotFound), FileErrorCause::badPath);
  EXPECT_EQ(file_error_cause_for(error::kAccessDenied), FileErrorCause::accessDenied);
  EXPECT_EQ(file_error_cause_for(error::kSharingViolation), FileErrorCause::sharingViolation);
  EXPECT_EQ(file_error_cause_for(error::kLockViolation), FileErrorCause::lockViolation);
  EXPECT_EQ(file_error_cause_for(error::kDiskFull), FileErrorCause::diskFull);
  EXPECT_EQ(file_error_cause_for(error::kHandleEof), FileErrorCause::endOfFile);
  EXPECT_EQ(file_error_cause_for(error::kNegativeSeek), FileErrorCause::badSeek);
  EXPECT_EQ(file_error_cause_for(error::kIoDevice), FileErrorCause::hardIO);
  EXPECT_EQ(file_error_cause_for(99999), FileErrorCause::generic);
}

TEST(FileError, MessageNamesTheFileInPlaceOfThePlaceholder) {
  // The path goes into the message where the cause's text has its placeholder, and the message
  // ends with a period.
  const FileError failure(FileErrorCause::sharingViolation, "C:\\Games\\tk.exe", 32);
  EXPECT_EQ(failure.message(),
            "A sharing violation occurred while accessing C:\\Games\\tk.exe.");
  // what() gives the same text as message().
  EXPECT_STREQ(failure.what(), failure.message().c_str());
  EXPECT_EQ(FileError(FileErrorCause::none, "x", 0).message(), "No error occurred.");
}

}  // namespace
}  // namespace mendkit::platform
