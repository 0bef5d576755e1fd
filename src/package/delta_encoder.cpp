// The packer's side of a delta: the suffix-array diff, window by window,
// its three streams compressed by zstd; for small old files zstd's prefix
// mode competes, and the smaller delta is kept.
#include "package/delta_codec.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <utility>

#include "package/delta_bwt.h"
#include "package/delta_diff.h"
#include "package/delta_format.h"
#include "package/delta_windows.h"
#include "package/zstd_stream.h"

namespace mendkit {

namespace {

using delta::ControlEntry;
using delta::DiffBlock;
using delta::DiffOutput;
using Bytes = std::vector<std::uint8_t>;

class AppendTo final : public StreamOutput {
 public:
  explicit AppendTo(Bytes& out) : out_(out) {}
  void take(std::span<const std::uint8_t> bytes) override {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }

 private:
  Bytes& out_;
};

Bytes read_region(RandomAccessBytes& content, std::uint64_t at, std::uint64_t size) {
  Bytes bytes(static_cast<std::size_t>(size));
  if (!content.read_at(at, bytes)) throw DeltaError("file unreadable while diffing");
  return bytes;
}

// One frame of `bytes`, appended to out; nothing for no bytes.
void compress_frame(StreamEncoder& encoder, std::span<const std::uint8_t> bytes, Bytes& out) {
  if (bytes.empty()) return;
  AppendTo sink(out);
  encoder.compress_frame(bytes, sink);
}

// Turns blocks into control entries: each entry's seek takes the old
// position from the end of its add bytes to where the next block starts.
class ControlWriter {
 public:
  void add(const DiffBlock& block) {
    const auto to = static_cast<std::int64_t>(block.oldAt);
    if (pending_) {
      pending_->seek = to - static_cast<std::int64_t>(pendingEnd_);
      delta::put_control(bytes_, *pending_);
    } else if (to != 0) {
      // The decoder starts at old offset 0: an empty entry moves it.
      delta::put_control(bytes_, ControlEntry{0, 0, to});
    }
    pending_ = ControlEntry{block.add, block.copy, 0};
    pendingEnd_ = block.oldAt + block.add;
  }
  // The entries complete so far; the last stays until its seek is known.
  Bytes take() { return std::exchange(bytes_, {}); }
  Bytes finish() {
    if (pending_) delta::put_control(bytes_, *pending_);
    pending_.reset();
    return take();
  }

 private:
  Bytes bytes_;
  std::optional<ControlEntry> pending_;
  std::uint64_t pendingEnd_ = 0;
};

Bytes suffix_delta(RandomAccessBytes& oldContent, RandomAccessBytes& newContent,
                   const DeltaSettings& settings) {
  const std::uint64_t oldSize = oldContent.size();
  const std::uint64_t newSize = newContent.size();
  const std::uint64_t window = std::clamp<std::uint64_t>(settings.window, 2, delta::kLargestDiffRegion);
  StreamEncoder encoder(StreamSettings{settings.level, delta::kWindowLog, false});
  Bytes control, diff, extra;
  ControlWriter entries;
  const auto windows = delta::plan_windows(oldSize, newSize, window);
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const delta::DiffWindow& region = windows[i];
    DiffOutput out;
    {
      const Bytes oldPart = read_region(oldContent, region.oldAt, region.oldSize);
      const Bytes newPart = read_region(newContent, region.newAt, region.newSize);
      out.diff.reserve(newPart.size());
      delta::diff_region(oldPart, region.oldAt, newPart, region.newAt, out);
    }
    for (const DiffBlock& block : out.blocks) entries.add(block);
    const Bytes done = i + 1 == windows.size() ? entries.finish() : entries.take();
    compress_frame(encoder, done, control);
    Bytes tokens, blocks;
    delta::put_zero_runs(out.diff, tokens);
    out.diff = {};
    delta::put_bwt_blocks(tokens, blocks);
    tokens = {};
    compress_frame(encoder, blocks, diff);
    compress_frame(encoder, out.extra, extra);
  }
  delta::Header header;
  header.method = delta::Method::suffix;
  header.newSize = newSize;
  header.oldSize = oldSize;
  header.control = control.size();
  header.diff = diff.size();
  header.extra = extra.size();
  Bytes stored = delta::write_header(header);
  stored.reserve(stored.size() + control.size() + diff.size() + extra.size());
  for (const Bytes* stream : {&control, &diff, &extra}) {
    stored.insert(stored.end(), stream->begin(), stream->end());
  }
  return stored;
}

// zstd's own delta: the new file compressed as if the old one came right
// before it, so its matches reach back into the old file.
Bytes prefix_delta(RandomAccessBytes& oldContent, RandomAccessBytes& newContent,
                   const DeltaSettings& settings) {
  const std::uint64_t oldSize = oldContent.size();
  const std::uint64_t newSize = newContent.size();
  const Bytes old = read_region(oldContent, 0, oldSize);
  const Bytes now = read_region(newContent, 0, newSize);
  const int reach = static_cast<int>(std::bit_width(std::max<std::uint64_t>(oldSize + newSize, 1) - 1));
  const int windowLog = std::clamp(reach, kSmallestWindowLog, delta::kPrefixWindowLog);
  StreamEncoder encoder(StreamSettings{settings.level, windowLog, true});
  delta::Header header;
  header.method = delta::Method::prefix;
  header.newSize = newSize;
  header.oldSize = oldSize;
  Bytes stored = delta::write_header(header);
  if (!now.empty()) {
    encoder.refer_to(old);
    compress_frame(encoder, now, stored);
  }
  return stored;
}

}  // namespace

std::vector<std::uint8_t> encode_delta(RandomAccessBytes& oldContent,
                                       RandomAccessBytes& newContent,
                                       const DeltaSettings& settings) {
  Bytes best = suffix_delta(oldContent, newContent, settings);
  if (settings.tryPrefix && oldContent.size() <= delta::kPrefixLargestOld &&
      newContent.size() <= settings.window) {
    Bytes other = prefix_delta(oldContent, newContent, settings);
    if (other.size() < best.size()) best = std::move(other);
  }
  return best;
}

std::uint64_t largest_delta_output(std::uint64_t storedBytes, std::uint64_t) {
  // Every byte of new content comes out of a zstd frame, and a zstd block
  // holds at most 128 KiB and takes at least 4 stored bytes, as the header
  // takes at least kSmallestHeaderSize; a decoded byte of the diff stream
  // stands for at most kMostPerTokenByte bytes.
  constexpr std::uint64_t kMostPerStoredByte = 32768 * delta::kMostPerTokenByte;
  if (storedBytes <= delta::kSmallestHeaderSize) return 0;
  const std::uint64_t frames = storedBytes - delta::kSmallestHeaderSize;
  return frames > UINT64_MAX / kMostPerStoredByte ? UINT64_MAX : frames * kMostPerStoredByte;
}

}  // namespace mendkit
