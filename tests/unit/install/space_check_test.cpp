// What an update takes of its volume, and the refusal when it has no room.
#include "install/space_check.h"

#include <gtest/gtest.h>

namespace mendkit {
namespace {

// Sizes in the refusal text are in mebibytes, so 20 MiB is printed as 20.0 MB.
constexpr std::uint64_t kMiB = 1024 * 1024;

// With units of 4096 bytes: 10000 rounds up to 12288, which the replaced file frees, but the
// largest file's 12288 is added back for its temporary. Two 4096-byte folders on a 4096-byte file
// give 4096 + 4096 + 2 × 4096. The inode count starts at 1 even with nothing to add.
TEST(SpaceCheck, NeedsEachFileRoundedUpLessWhatItFreesPlusTheLargest) {
  struct File {
    std::uint64_t newSize, oldSize;
    bool exists;
  };
  const struct {
    const char* what;
    std::vector<File> files;
    int folders;
    std::uint64_t bytes, inodes;
  } cases[] = {
      {"nothing", {}, 0, 0, 1},
      {"one new byte takes a unit, twice", {{1, 0, false}}, 0, 8192, 2},
      {"a same-sized replacement needs room for its temporary", {{10000, 10000, true}}, 0, 12288, 1},
      {"a smaller replacement frees space", {{4096, 40960, true}, {100, 0, false}}, 0, 4096, 2},
      {"new folders take a unit and an inode each", {{4096, 0, false}}, 2, 4 * 4096, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SpaceNeeded needed(4096);
    for (const File& file : c.files) needed.add_file(file.newSize, file.oldSize, file.exists);
    for (int i = 0; i < c.folders; ++i) needed.add_folder();
    EXPECT_EQ(needed.bytes(), c.bytes);
    EXPECT_EQ(needed.files(), c.inodes);
  }
}

// A 10 MiB new file needs 20 MiB, its own size plus the largest file again, so 20 MiB free passes
// and 15 MiB is refused; the third field is the free inode count, and one is too few.
TEST(SpaceCheck, RefusesWhenBytesOrFilesRunShort) {
  SpaceNeeded needed(4096);
  needed.add_file(10 * kMiB, 0, false);
  EXPECT_EQ(space_refusal(needed, {20 * kMiB, 4096, 10}), "");
  EXPECT_EQ(space_refusal(needed, {15 * kMiB, 4096, 10}),
            "Not enough free disk space to install this update.\nNeeded: 20.0 MB, available: 15.0 MB");
  EXPECT_NE(space_refusal(needed, {20 * kMiB, 4096, 1}), "");  // no inode for the temporary
}

}  // namespace
}  // namespace mendkit
