#include "platform/replacement_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/file_system.h"
#include "platform/path_separator.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace mendkit::platform {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

std::optional<std::string> content_of(const std::string& path) {
  if (!path_exists(path)) return std::nullopt;
  return read_file(path);
}

TEST(ReplacementFile, TheTargetChangesOnlyOnCommit) {
  for (const std::optional<std::string>& old : {std::optional<std::string>("old"), {}}) {
    for (const bool commit : {true, false}) {
      SCOPED_TRACE(old.value_or("absent") + (commit ? ", committed" : ", dropped"));
      TempDir dir;
      const std::string target = dir.file("app.exe");
      if (old) write_file(target, *old);
      {
        ReplacementFile replacement;
        ErrorCode error = 0;
        ASSERT_EQ(error = replacement.open(target), platform::error::kSuccess);
        replacement.write("new", 3);
        if (commit) {
          EXPECT_EQ(replacement.commit(), error::kSuccess);
        }
      }
      EXPECT_EQ(content_of(target), commit ? "new" : old);
      EXPECT_FALSE(path_exists(target + ReplacementFile::kSuffix));
    }
  }
}

TEST(ReplacementFile, RefusalsLeaveNothingBehind) {
#ifdef _WIN32
  constexpr ErrorCode kMissingFolderCode = error::kPathNotFound;
#else
  constexpr ErrorCode kMissingFolderCode = error::kFileNotFound;
#endif
  const std::string missing = std::string("none") + kPathSeparator + "app.exe";
  const std::pair<std::string, ErrorCode> cases[] = {
      {"held.exe", error::kSharingViolation}, {"folder", error::kAccessDenied},
      {missing, kMissingFolderCode}};
  for (const auto& [name, code] : cases) {
    SCOPED_TRACE(name);
    TempDir dir;
    write_file(dir.file("held.exe"), "old");
    std::filesystem::create_directory(dir.path() / "folder");
    File holder;
    ErrorCode error = 0;
    ASSERT_EQ(error = holder.open(dir.file("held.exe"), kReadExclusive), platform::error::kSuccess);
    ReplacementFile replacement;
    EXPECT_NE(error = replacement.open(dir.file(name)), platform::error::kSuccess);
    EXPECT_EQ(error, code);
    EXPECT_FALSE(path_exists(dir.file(name) + ReplacementFile::kSuffix));
    holder.close();
    EXPECT_EQ(read_file(dir.file("held.exe")), "old");
  }
}

TEST(ReplacementFile, FailedRenameRemovesTheTemporaryFile) {
  TempDir dir;
  const std::string target = dir.file("app.exe");
  ReplacementFile replacement;
  ErrorCode error = 0;
  ASSERT_EQ(error = replacement.open(target), platform::error::kSuccess);
  std::filesystem::create_directories(dir.path() / "app.exe" / "inside");  // in the way
  EXPECT_NE(error = replacement.commit(), platform::error::kSuccess);
  EXPECT_EQ(error, error::kAccessDenied);
  EXPECT_FALSE(path_exists(target + ReplacementFile::kSuffix));
  try {
    replacement.write("late", 4);
    ADD_FAILURE() << "a write without a temporary file must be refused";
  } catch (const FileError& failure) {
    EXPECT_EQ(failure.system_code(), error::kInvalidHandle);
    EXPECT_EQ(failure.path(), full_path(target));
  }
}

// Targets whose temporary file reaches MAX_PATH (260) and beyond, which the
// Windows functions refuse unless the path is given in its extended form.
TEST(ReplacementFile, LongTargetPathsWork) {
  for (const std::size_t length : {255u, 300u}) {
    SCOPED_TRACE(length);
    TempDir dir;
    const std::string base = dir.path().string() + kPathSeparator;
    ASSERT_LT(base.size(), 180u);
    const std::string folder = base + std::string(length - base.size() - 41, 'd');
    const std::string name(40, 'n'), target = folder + kPathSeparator + name;
    ASSERT_EQ(make_folder(folder), error::kSuccess);
    ReplacementFile replacement;
    ErrorCode error = 0;
    ASSERT_EQ(error = replacement.open(target), platform::error::kSuccess) << error;
    replacement.write("new", 3);
    ASSERT_EQ(error = replacement.commit(), platform::error::kSuccess) << error;
    EXPECT_FALSE(path_exists(target + ReplacementFile::kSuffix));
    clear_attributes(target);
    std::vector<DirectoryEntry> entries;
    ASSERT_EQ(error::kSuccess, list_directory(folder, entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].name, name);
    EXPECT_EQ(entries[2].size, 3u);
    EXPECT_EQ(delete_file(target), error::kSuccess);
    EXPECT_FALSE(path_exists(target));
  }
}

#ifndef _WIN32
TEST(ReplacementFile, KeepsTheModeAndReplacesALinkNotWhatItNames) {
  TempDir dir;
  const std::string program = dir.file("app"), named = dir.file("named"), link = dir.file("link");
  write_file(program, "old");
  write_file(named, "named");
  ASSERT_EQ(::chmod(program.c_str(), 0555), 0);
  ASSERT_EQ(::symlink(named.c_str(), link.c_str()), 0);
  File holder;
  ErrorCode error = 0;
  ASSERT_EQ(error = holder.open(named, kReadExclusive), platform::error::kSuccess);  // refuses anyone who follows the link
  for (const std::string& target : {program, link}) {
    ReplacementFile replacement;
    ASSERT_EQ(error = replacement.open(target), platform::error::kSuccess) << target;
    replacement.write("new", 3);
    ASSERT_EQ(error = replacement.commit(), platform::error::kSuccess) << target;
    EXPECT_EQ(read_file(target), "new");
  }
  struct stat info {};
  ASSERT_EQ(::stat(program.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  EXPECT_FALSE(is_symbolic_link(link));
  EXPECT_EQ(read_file(named), "named");
}
#endif

}  // namespace
}  // namespace mendkit::platform
