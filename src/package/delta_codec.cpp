// The simplest delta there is: the new content itself, behind a one-byte
// tag. It keeps every caller honest until the suffix-array diff replaces it.
#include "package/delta_codec.h"

#include <algorithm>
#include <cstring>

namespace mendkit {

namespace {
constexpr std::uint8_t kLiteralTag = 'L';
constexpr std::size_t kPiece = 1 << 16;
}  // namespace

bool MemoryBytes::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
  std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return true;
}

std::vector<std::uint8_t> encode_delta(RandomAccessBytes&, RandomAccessBytes& newContent,
                                       const DeltaSettings&) {
  std::vector<std::uint8_t> out(1 + newContent.size());
  out[0] = kLiteralTag;
  if (!newContent.read_at(0, std::span(out).subspan(1))) throw DeltaError("new file unreadable");
  return out;
}

std::uint64_t largest_delta_output(std::uint64_t storedBytes, std::uint64_t) {
  return storedBytes == 0 ? 0 : storedBytes - 1;
}

std::uint64_t delta_decoder_memory() { return kPiece; }

struct DeltaDecoder::State {
  RandomAccessBytes& stored;
  std::uint64_t newSize;
  std::uint64_t done = 0;
};

DeltaDecoder::DeltaDecoder(RandomAccessBytes& stored, RandomAccessBytes&, std::uint64_t newSize)
    : state_(new State{stored, newSize}) {
  std::uint8_t tag = 0;
  if (!stored.read_at(0, std::span(&tag, 1)) || tag != kLiteralTag ||
      stored.size() - 1 != newSize) {
    throw DeltaError("not a delta this program reads");
  }
}

DeltaDecoder::~DeltaDecoder() = default;

std::size_t DeltaDecoder::read(std::span<std::uint8_t> out) {
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), state_->newSize - state_->done));
  if (count == 0) return 0;
  if (!state_->stored.read_at(1 + state_->done, out.first(count))) {
    throw DeltaError("delta stream ends early");
  }
  state_->done += count;
  return count;
}

}  // namespace mendkit
