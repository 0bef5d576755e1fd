// The file replaced on commit: exclusive temporaries under fresh names, old
// content kept on any failure, permissions kept, links replaced not followed.
#include "platform/replacement_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "package/stored_name.h"
#include "platform/file.h"
#include "platform/flush_pool.h"
#include "platform/path_separator.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mendkit::platform {
namespace {

using mendkit::is_temporary_name;

using test::read_file;
using test::TempDir;
using test::write_file;

std::optional<std::string> content_of(const std::string& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  return read_file(path);
}

// The names in the folder, sorted: a temporary left behind shows here.
std::vector<std::string> names_in(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

HeldFolder held(const std::string& path) {
  HeldFolder folder;
  EXPECT_EQ(folder.open(path), error::kSuccess);
  return folder;
}

TEST(ReplacementFile, TheTargetChangesOnlyOnCommit) {
  for (const std::optional<std::string>& old : {std::optional<std::string>("old"), {}}) {
    for (const bool commit : {true, false}) {
      SCOPED_TRACE(old.value_or("absent") + (commit ? ", committed" : ", dropped"));
      TempDir dir;
      const std::string target = dir.file("app.exe");
      if (old) write_file(target, *old);
      // A name of the old, predictable pattern is an ordinary file now.
      write_file(dir.file("app.exe.mk~"), "user's");
      const HeldFolder folder = held(dir.path().string());
      {
        ReplacementFile replacement;
        ASSERT_EQ(replacement.open(folder, "app.exe"), error::kSuccess);
        replacement.write("new", 3);
        if (commit) {
          EXPECT_EQ(replacement.commit(), error::kSuccess);
        }
      }
      EXPECT_EQ(content_of(target), commit ? "new" : old);
      EXPECT_EQ(read_file(dir.file("app.exe.mk~")), "user's");
      EXPECT_EQ(names_in(dir).size(), old || commit ? 2u : 1u);  // no temporary left
    }
  }
  const std::string name = ReplacementFile::temporary_name();
  EXPECT_TRUE(is_temporary_name(name)) << name;
  EXPECT_NE(name, ReplacementFile::temporary_name());
}

TEST(ReplacementFile, RefusalsLeaveNothingBehind) {
  std::vector<std::pair<std::string, ErrorCode>> cases = {{"held.exe", error::kSharingViolation},
                                                          {"folder", error::kAccessDenied}};
#ifndef _WIN32
  cases.push_back({"fifo", error::kAccessDenied});  // refused without waiting for a reader
#endif
  for (const auto& [name, code] : cases) {
    SCOPED_TRACE(name);
    TempDir dir;
    write_file(dir.file("held.exe"), "old");
    std::filesystem::create_directory(dir.path() / "folder");
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
#endif
    const auto before = names_in(dir);
    File holder;
    ASSERT_EQ(holder.open(dir.file("held.exe"), kReadExclusive), error::kSuccess);
    const HeldFolder folder = held(dir.path().string());
    ReplacementFile replacement;
    EXPECT_EQ(replacement.open(folder, name), code);
    EXPECT_EQ(names_in(dir), before);
    holder.close();
    EXPECT_EQ(read_file(dir.file("held.exe")), "old");
  }
}

TEST(ReplacementFile, FailedRenameRemovesTheTemporaryFile) {
  TempDir dir;
  const HeldFolder folder = held(dir.path().string());
  ReplacementFile replacement;
  ASSERT_EQ(replacement.open(folder, "app.exe"), error::kSuccess);
  std::filesystem::create_directories(dir.path() / "app.exe" / "inside");  // in the way
  EXPECT_EQ(replacement.commit(), error::kAccessDenied);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"app.exe"});
  try {
    replacement.write("late", 4);
    ADD_FAILURE() << "a write without a temporary file must be refused";
  } catch (const FileError& failure) {
    EXPECT_EQ(failure.system_code(), error::kInvalidHandle);
    EXPECT_EQ(failure.path(), folder.path_of("app.exe"));
  }
}

// A folder path and a name of the longest lengths allowed: the temporary name
// is short, so it always fits beside its target.
TEST(ReplacementFile, LongTargetPathsAndNamesWork) {
  for (const std::size_t length : {255u, 300u}) {
    SCOPED_TRACE(length);
    TempDir dir;
    const std::string base = dir.path().string() + kPathSeparator;
    ASSERT_LT(base.size(), 180u);
    const std::string sub(length - base.size() - 41, 'd');
    ASSERT_EQ(held(dir.path().string()).make_folder(sub), error::kSuccess);
    const HeldFolder folder = held(base + sub);
    for (const std::string& name : {std::string(40, 'n'), std::string(255, 'm')}) {
      ReplacementFile replacement;
      ASSERT_EQ(replacement.open(folder, name), error::kSuccess);
      replacement.write("new", 3);
      ASSERT_EQ(replacement.commit(), error::kSuccess);
      EXPECT_EQ(folder.kind_of(name), EntryKind::file);
    }
    std::vector<DirectoryEntry> entries;
    ASSERT_EQ(folder.list(entries), error::kSuccess);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[2].size, 3u);
  }
}

// Handed to a pool after the rename, to be flushed or (the old target) only
// closed: each target is in place at once, every file is let go by drain(),
// none stays open, and a failed flush is told with its file.
TEST(ReplacementFile, FlushPoolTakesRenamedFilesAndTellsTheFirstFailure) {
  for (const bool flushEach : {true, false}) {
    SCOPED_TRACE(flushEach ? "flushed" : "old targets released");
    TempDir dir;
    const HeldFolder folder = held(dir.path().string());
#ifndef _WIN32
    const auto open_files = [] {
      return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
    };
    const auto openBefore = open_files();
#endif
    {
      FlushPool pool;
      for (int i = 0; i < 3 * static_cast<int>(FlushPool::kMostWaiting); ++i) {
        const std::string name = std::string("f").append(std::to_string(i));
        if (i % 2 == 0) write_file(dir.file(name), "old");
        ReplacementFile replacement;
        ASSERT_EQ(replacement.open(folder, name), error::kSuccess);
        replacement.write(name.data(), name.size());
        ASSERT_EQ(flushEach ? replacement.commit(pool) : replacement.commit_releasing(pool),
                  error::kSuccess);
        EXPECT_EQ(folder.kind_of(name), EntryKind::file);  // in place (Windows: held until flushed)
      }
      std::string failed = "none";
      EXPECT_EQ(pool.drain(failed), error::kSuccess);
      EXPECT_TRUE(pool.idle());
#ifndef _WIN32
      EXPECT_EQ(open_files(), openBefore);
#endif
    }
    for (std::size_t i = 0; i < 3 * FlushPool::kMostWaiting; ++i) {
      const std::string name = std::string("f").append(std::to_string(i));
      EXPECT_EQ(read_file(dir.file(name)), name);
    }
    EXPECT_EQ(names_in(dir).size(), 3 * FlushPool::kMostWaiting);  // no temporary left
  }
  FlushPool broken;
  broken.add(-1, "first");
  broken.add(-1, "second");
  std::string failed;
  EXPECT_NE(broken.drain(failed), error::kSuccess);
  EXPECT_TRUE(failed == "first" || failed == "second") << failed;
}

#ifndef _WIN32
TEST(ReplacementFile, KeepsModeOwnerAndGroupAndReplacesALinkNotWhatItNames) {
  TempDir dir;
  const std::string program = dir.file("app"), named = dir.file("named"), link = dir.file("link");
  write_file(program, "old");
  write_file(named, "named");
  // Only root may give a file away; others keep their own owner anyway.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(program.c_str(), 4321, 4322), 0);
  }
  ASSERT_EQ(::chmod(program.c_str(), 04555), 0);  // after chown, which clears set-user-id
  ASSERT_EQ(::symlink(named.c_str(), link.c_str()), 0);
  File holder;
  ASSERT_EQ(holder.open(named, kReadExclusive), error::kSuccess);  // refuses anyone who follows the link
  const HeldFolder folder = held(dir.path().string());
  for (const char* target : {"app", "link"}) {
    ReplacementFile replacement;
    ASSERT_EQ(replacement.open(folder, target), error::kSuccess) << target;
    replacement.write("new", 3);
    ASSERT_EQ(replacement.commit(), error::kSuccess) << target;
    EXPECT_EQ(read_file(dir.file(target)), "new");
  }
  struct stat info {};
  ASSERT_EQ(::stat(program.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 04755u);
  if (root) {
    EXPECT_EQ(std::make_pair(info.st_uid, info.st_gid), std::make_pair(4321u, 4322u));
  }
  EXPECT_EQ(folder.kind_of("link"), EntryKind::file);
  EXPECT_EQ(read_file(named), "named");
}
#endif

}  // namespace
}  // namespace mendkit::platform
