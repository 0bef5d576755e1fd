// The delta codec from the command line, for bench/delta.sh: make a delta
// between two files, or apply one, reading the files through pread as the
// installer does (the old file and the delta in pieces, never whole).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "package/delta_codec.h"

namespace {

// Reads only through pread at absolute offsets, so no file position is shared between reads; the
// size is taken once, by seeking to the end at open, and a file that cannot be opened ends the
// tool with 2, the same code as a usage error.
class FileBytes final : public mendkit::RandomAccessBytes {
 public:
  explicit FileBytes(const char* path) : fd_(::open(path, O_RDONLY)) {
    if (fd_ < 0) {
      std::perror(path);
      std::exit(2);
    }
    size_ = static_cast<std::uint64_t>(::lseek(fd_, 0, SEEK_END));
  }
  ~FileBytes() override { ::close(fd_); }
  std::uint64_t size() const override { return size_; }
  // pread may return fewer bytes than asked, so this loops until the span is full; a 0 (end of
  // file) or a failure returns false, so a read reaching past the end fails rather than coming
  // back short.
  bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done,
                                  static_cast<off_t>(offset + done));
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
  std::uint64_t size_ = 0;
};

int usage() {
  std::fprintf(stderr,
               "delta_tool diff OLD NEW DELTA [level [window_MiB [try_prefix]]]\n"
               "delta_tool apply OLD DELTA NEW_SIZE NEW\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The optional arguments go by position, so a window needs a level before it; the window is
  // given in MiB and shifted by 20, e.g. "64" becomes 67108864 bytes.
  if (argc >= 5 && std::strcmp(argv[1], "diff") == 0) {
    FileBytes oldFile(argv[2]);
    FileBytes newFile(argv[3]);
    mendkit::DeltaSettings settings;
    if (argc >= 6) settings.level = std::atoi(argv[5]);
    if (argc >= 7) settings.window = std::strtoull(argv[6], nullptr, 10) << 20;
    if (argc >= 8) settings.tryPrefix = std::atoi(argv[7]) != 0;
    // The new and old files are read in pieces, but the whole delta comes back in memory and is
    // written in one go; its size goes to standard output.
    const auto delta = mendkit::encode_delta(oldFile, newFile, settings);
    FILE* out = std::fopen(argv[4], "wb");
    if (!out || std::fwrite(delta.data(), 1, delta.size(), out) != delta.size() || std::fclose(out)) {
      std::perror(argv[4]);
      return 1;
    }
    std::printf("%zu\n", delta.size());
    return 0;
  }
  // Apply takes exactly five arguments; the new file's size is passed in because the decoder is
  // built with it.
  if (argc == 6 && std::strcmp(argv[1], "apply") == 0) {
    FileBytes oldFile(argv[2]);
    FileBytes stored(argv[3]);
    const std::uint64_t newSize = std::strtoull(argv[4], nullptr, 10);
    FILE* out = std::fopen(argv[5], "wb");
    if (!out) {
      std::perror(argv[5]);
      return 1;
    }
    try {
      mendkit::DeltaDecoder decoder(stored, oldFile, newSize);
      // Output goes out in pieces of 1 << 18 = 262144 bytes; a read returning 0 ends the loop.
      std::vector<std::uint8_t> piece(std::size_t{1} << 18);
      while (const std::size_t got = decoder.read(piece)) {
        if (std::fwrite(piece.data(), 1, got, out) != got) return 1;
      }
      // The decoder's memory use and the bound from delta_decoder_memory() go to standard error,
      // so nothing else is printed on this path.
      std::fprintf(stderr, "decoder memory %llu of at most %llu\n",
                   static_cast<unsigned long long>(decoder.memory()),
                   static_cast<unsigned long long>(mendkit::delta_decoder_memory()));
    } catch (const mendkit::DeltaError& error) {
      std::fprintf(stderr, "delta error: %s\n", error.what());
      return 1;
    }
    // The exit code depends on fclose, so a failure when buffered output is flushed at close still
    // makes the run fail.
    return std::fclose(out) == 0 ? 0 : 1;
  }
  return usage();
}
