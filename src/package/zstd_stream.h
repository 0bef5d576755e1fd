// The payload's compressed stream: one zstd frame for a whole payload,
// written file after file and read back the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace mendkit {

// What a compression level asks of the packer and of the installer.
struct StreamSettings {
  int level = 0;
  int windowLog = 0;          // the window: 2^windowLog bytes
  bool longDistance = false;  // long-distance matching over the whole window
};

inline constexpr int kLowestStreamLevel = 1;
inline constexpr int kHighestStreamLevel = 22;
// The largest window an installer accepts, whatever a payload declares.
inline constexpr int kLargestWindowLog = 27;
inline constexpr int kSmallestWindowLog = 10;
// A payload with delta records keeps its stream's window to 32 MiB, so its
// installer (window, decoded buffers, the payload's mapped window and the
// delta decoder) stays within 64 MiB at every level.
inline constexpr int kDeltaPayloadWindowLog = 25;

// Levels 1 to 9 keep an 8 MiB window: quick packs, small installers. From
// 10 on the window is 128 MiB with long-distance matching, so a file finds
// its likes anywhere in the files before it.
StreamSettings stream_settings_for_level(int level);

// Where encoded bytes go, in order, as the encoder makes them.
class StreamOutput {
 public:
  virtual ~StreamOutput() = default;
  virtual void take(std::span<const std::uint8_t> bytes) = 0;
};

class StreamEncoder {
 public:
  // Raises std::bad_alloc when zstd cannot have its memory.
  explicit StreamEncoder(const StreamSettings& settings);
  ~StreamEncoder();
  StreamEncoder(const StreamEncoder&) = delete;
  StreamEncoder& operator=(const StreamEncoder&) = delete;

  // The bytes the next frame may refer to as if they came before it (zstd's
  // prefix mode): they must stay alive and unchanged until that frame ends,
  // and the decoder must be given the same ones. Good for one frame.
  void refer_to(std::span<const std::uint8_t> prefix);

  void compress(std::span<const std::uint8_t> input, StreamOutput& output);
  // One whole frame of input: zstd, told its size, sizes its tables for it.
  void compress_frame(std::span<const std::uint8_t> input, StreamOutput& output);
  // Ends a file: everything given so far decodes from what was output.
  void flush(StreamOutput& output);
  // Ends the frame after the payload's last file.
  void end(StreamOutput& output);

 private:
  void run(std::span<const std::uint8_t> input, int directive, StreamOutput& output);
  struct Context;
  std::unique_ptr<Context> context_;
};

class StreamDecoder {
 public:
  // A frame whose window exceeds 2^windowLog is refused.
  explicit StreamDecoder(int windowLog);
  ~StreamDecoder();
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  struct Step {
    std::size_t consumed = 0;  // input bytes taken
    std::size_t produced = 0;  // output bytes written
    bool failed = false;       // the stream is damaged; stop
    bool frameEnded = false;   // the frame's last block has been decoded
  };
  // Decodes from input into output as far as either goes.
  Step decode(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

  // The prefix the encoder referred to, for the next frame; it must stay
  // alive and unchanged until that frame ends.
  void refer_to(std::span<const std::uint8_t> prefix);

  // The memory the decoder holds now.
  std::size_t memory() const;

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// The window a zstd frame header at the start of bytes declares, read
// without decoding anything: none when the bytes do not begin a frame
// header, or hold too few of its bytes.
std::optional<int> frame_window_log(std::span<const std::uint8_t> bytes);

// The most memory a StreamDecoder holds for frames whose window is at most
// 2^windowLog bytes.
std::size_t stream_decoder_memory(int windowLog);

// The size bytes compress to on their own at a quick level: what the packer
// weighs encodings of a sample of a file by.
std::size_t quick_compressed_size(std::span<const std::uint8_t> bytes);

}  // namespace mendkit
