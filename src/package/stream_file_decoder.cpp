// One file's stored blocks fed to the stream decoder, its output unfiltered,
// counted and hashed into the target's buffers.
#include "package/stream_file_decoder.h"

#include <algorithm>

#include "package/checksum.h"
#include "package/x86_branch_filter.h"

namespace mendkit {

StreamFileDecoder::StreamFileDecoder(platform::File& file, const PayloadPlan& plan)
    : source_(file), plan_(plan), decoder_(plan.windowLog) {
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    if (!plan.files[i].is_delta()) lastWhole_ = i;
  }
}

StreamFileDecoder::~StreamFileDecoder() = default;

StreamFileDecoder::Outcome StreamFileDecoder::decode_next(DecodeTarget& target) {
  // Delta records are not in the stream: the writing thread applies them.
  while (next_ < plan_.files.size() && plan_.files[next_].is_delta()) ++next_;
  if (next_ >= plan_.files.size()) return Outcome::damaged;
  const PlannedFile& file = plan_.files[next_++];
  // The frame ends with the stream's last file, whatever records follow it.
  const bool endsFrame = next_ - 1 == lastWhole_;
  source_.seek_to(file.dataStart);
  ContentHasher hasher;
  X86BranchDecoder filter;
  std::uint64_t produced = 0;
  std::uint32_t blocksRead = 0;
  std::uint64_t blockLeft = 0;  // stored bytes left in the block being read
  bool frameEnded = false;

  // Each buffer is decoded into between its margins: before them go the
  // bytes the filter held back from the buffer before, after them those it
  // gives back at the file's end, so what is handed over is contiguous.
  std::span<std::uint8_t> buffer;
  std::span<std::uint8_t> out;
  std::size_t filled = 0;
  const auto take_buffer = [&] {
    buffer = target.buffer();
    if (buffer.size() <= 2 * kDecodeMargin) return false;
    out = buffer.subspan(kDecodeMargin, buffer.size() - 2 * kDecodeMargin);
    filled = 0;
    return true;
  };
  const auto hand_over = [&](bool endOfFile) {
    std::span<const std::uint8_t> content = out.first(filled);
    if (file.branchFilter) {
      const X86FinalBytes ready = filter.process(out.first(filled));
      std::uint8_t* start = out.data() - ready.carried.size();
      std::copy(ready.carried.begin(), ready.carried.end(), start);
      std::size_t size = ready.size();
      if (endOfFile) {
        const std::span<const std::uint8_t> held = filter.finish();
        std::copy(held.begin(), held.end(), start + size);
        size += held.size();
      }
      content = std::span<const std::uint8_t>(start, size);
    }
    hasher.update(content);
    target.filled(content, blocksRead);
    return endOfFile || take_buffer();
  };

  if (!take_buffer()) return Outcome::stopped;
  for (;;) {
    std::span<const std::uint8_t> input;
    if (blockLeft == 0 && blocksRead < file.blockCount) {
      std::uint8_t field[4];
      if (source_.read(field, sizeof field) != sizeof field) return Outcome::damaged;
      blockLeft = get_le32(field) & ~kStreamBlockFlag;
      ++blocksRead;
    }
    if (blockLeft > 0) {
      input = source_.view(static_cast<std::size_t>(blockLeft));
      if (input.empty()) return Outcome::damaged;
      blockLeft -= input.size();
    }
    // Decode what was read, and drain what the decoder still holds.
    bool drained = false;
    while (!drained) {
      if (filled == out.size() && !hand_over(false)) return Outcome::stopped;
      const StreamDecoder::Step step = decoder_.decode(input, out.subspan(filled));
      if (step.failed) return Outcome::damaged;
      input = input.subspan(step.consumed);
      filled += step.produced;
      produced += step.produced;
      if (produced > file.size) return Outcome::damaged;
      if (step.frameEnded) frameEnded = true;
      if (frameEnded && !input.empty()) return Outcome::damaged;
      drained = input.empty() && filled < out.size();
    }
    if (blockLeft == 0 && blocksRead == file.blockCount) break;
  }
  // The file's bytes are done: the stream must have given all of it, and
  // ended its frame exactly with the payload's last file.
  if (frameEnded != endsFrame || produced != file.size) return Outcome::damaged;
  hand_over(true);
  if (hasher.digest() != file.contentHash) return Outcome::damaged;
  return Outcome::decoded;
}

}  // namespace mendkit
