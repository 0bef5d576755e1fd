// Reading the payload file through its mapped window (or the buffer where it
// cannot be mapped): small reads, skips, returns and reads across windows.
#include "package/buffered_file_source.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "support/temp_dir.h"

namespace mendkit {
namespace {

// Reads and skips that cross the window's edges, then a return to a
// position seen before; every read must give the file's own bytes.
TEST(BufferedFileSource, ServesTheFileBytesAcrossWindows) {
  constexpr std::size_t kStart = 3;
  const std::size_t size = BufferedFileSource::kBufferSize * 3 + 12345;
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  test::TempDir dir;
  const std::string path = dir.file("payload.bin");
  test::write_file(path, bytes);

  platform::File file;
  ASSERT_EQ(file.open(path, platform::kReadSharedWithReaders), platform::error::kSuccess);
  ASSERT_EQ(file.seek(kStart, platform::SeekFrom::begin), kStart);
  BufferedFileSource source(file);
  struct Step {
    enum { read, skip, back } kind;
    std::size_t count;
  };
  const Step steps[] = {{Step::read, 4},      {Step::skip, 10000},
                        {Step::read, 300000}, {Step::back, 5},
                        {Step::read, 70000},  {Step::skip, BufferedFileSource::kBufferSize},
                        {Step::read, size}};  // the rest, cut at the end
  std::size_t at = kStart;
  for (const Step& step : steps) {
    if (step.kind == Step::skip) {
      ASSERT_TRUE(source.skip(step.count));
      at += step.count;
    } else if (step.kind == Step::back) {
      at -= step.count;
      source.seek_to(at);
    } else {
      std::string got(step.count, '\0');
      const std::size_t expected = std::min(step.count, size - at);
      ASSERT_EQ(source.read(got.data(), step.count), expected) << "at " << at;
      got.resize(expected);
      ASSERT_EQ(got, bytes.substr(at, expected)) << "at " << at;
      at += expected;
    }
    EXPECT_EQ(source.position(), at);
  }
  EXPECT_EQ(source.remaining(), 0u);
  EXPECT_FALSE(source.skip(1));

  // An empty file cannot be mapped: read instead, it simply ends.
  const std::string empty = dir.file("empty.bin");
  test::write_file(empty, "");
  platform::File none;
  ASSERT_EQ(none.open(empty, platform::kReadSharedWithReaders), platform::error::kSuccess);
  BufferedFileSource nothing(none);
  char byte = 0;
  EXPECT_EQ(nothing.read(&byte, 1), 0u);
}

}  // namespace
}  // namespace mendkit
