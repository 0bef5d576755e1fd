// One file's stored blocks fed to the stream decoder, its output unfiltered,
// counted and hashed into the target's buffers.
#include "package/stream_file_decoder.h"

#include <algorithm>
#include <cstring>

#include "package/checksum.h"
#include "package/x86_branch_filter.h"

namespace mendkit {

StreamFileDecoder::StreamFileDecoder(platform::File& file, const PayloadPlan& plan)
    : source_(file), plan_(plan), decoder_(plan.windowLog) {}

StreamFileDecoder::~StreamFileDecoder() = default;

StreamFileDecoder::Outcome StreamFileDecoder::decode_next(DecodeTarget& target) {
  if (next_ >= plan_.files.size()) return Outcome::damaged;
  const PlannedFile& file = plan_.files[next_++];
  source_.seek_to(file.dataStart);
  ContentHasher hasher;
  X86BranchDecoder filter;
  std::uint64_t produced = 0;
  std::uint32_t blocksRead = 0;
  std::uint64_t blockLeft = 0;  // stored bytes left in the block being read
  bool frameEnded = false;
  std::span<std::uint8_t> out = target.buffer();
  std::size_t filled = 0;

  // Hands the buffer's final bytes over, keeping what the filter holds back.
  const auto hand_over = [&](bool endOfFile) {
    std::size_t ready = filled;
    if (file.branchFilter) ready = filter.decode(out.first(filled), endOfFile);
    hasher.update(out.first(ready));
    target.filled(ready, blocksRead);
    const std::size_t kept = filled - ready;
    std::span<std::uint8_t> next = endOfFile ? std::span<std::uint8_t>() : target.buffer();
    if (!endOfFile && next.empty()) return false;
    if (kept > 0 && !next.empty()) std::memmove(next.data(), out.data() + ready, kept);
    out = next;
    filled = kept;
    return true;
  };

  if (out.empty()) return Outcome::stopped;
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
      drained = input.empty() && filled < out.size();
      if (frameEnded && !input.empty()) return Outcome::damaged;
    }
    if (blockLeft == 0 && blocksRead == file.blockCount) break;
  }
  // The file's bytes are done: the stream must have given all of it, and
  // ended its frame exactly with the payload's last file.
  if (frameEnded != file.last) return Outcome::damaged;
  if (produced != file.size) return Outcome::damaged;
  hand_over(true);
  if (hasher.digest() != file.contentHash) return Outcome::damaged;
  return Outcome::decoded;
}

}  // namespace mendkit
