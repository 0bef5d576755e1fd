// The installer's side of a delta: the new content made in order from the
// stored streams and the old file, both read in pieces of kPiece bytes, with
// every stored number checked before it is used.
#include "package/delta_codec.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "package/delta_bwt.h"
#include "package/delta_diff.h"
#include "package/delta_format.h"
#include "package/zstd_stream.h"

namespace mendkit {

namespace {

using delta::kPiece;

// One stored stream (zero or more zstd frames) decoded on demand.
class StreamCursor {
 public:
  StreamCursor(RandomAccessBytes& stored, std::uint64_t at, std::uint64_t size, int windowLog)
      : stored_(stored), next_(at), end_(at + size), decoder_(windowLog) {}

  void refer_to(std::span<const std::uint8_t> prefix) { decoder_.refer_to(prefix); }

  // Fills out whole: DeltaError when the stream ends first or is damaged.
  void read(std::span<std::uint8_t> out) {
    // First what byte() decoded ahead.
    const std::size_t ahead = std::min(out.size(), buffer_.size() - bufferAt_);
    if (ahead > 0) std::memcpy(out.data(), buffer_.data() + bufferAt_, ahead);
    bufferAt_ += ahead;
    out = out.subspan(ahead);
    while (!out.empty()) {
      const std::size_t produced = step(out);
      out = out.subspan(produced);
    }
  }

  std::uint8_t byte() {
    if (bufferAt_ == buffer_.size()) {
      buffer_.resize(kSmallBuffer);
      const std::size_t produced = step(buffer_, true);
      buffer_.resize(produced);
      bufferAt_ = 0;
      if (produced == 0) throw DeltaError("delta stream ends early");
    }
    return buffer_[bufferAt_++];
  }

  // Whether every stored byte is taken, the last frame ended, and no
  // decoded byte is left over.
  bool at_end() {
    if (bufferAt_ != buffer_.size()) return false;
    std::uint8_t probe = 0;
    return step(std::span(&probe, 1), true) == 0;
  }

  std::size_t memory() const {
    return decoder_.memory() + input_.capacity() + buffer_.capacity();
  }

 private:
  static constexpr std::size_t kSmallBuffer = 4096;

  // Decodes at least one byte into out; none only when mayEnd and the
  // stream ends here, between frames.
  std::size_t step(std::span<std::uint8_t> out, bool mayEnd = false) {
    for (;;) {
      if (held_.empty() && next_ < end_) {
        input_.resize(kPiece);
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, end_ - next_));
        if (!stored_.read_at(next_, std::span(input_).first(count))) {
          throw DeltaError("delta stream unreadable");
        }
        next_ += count;
        held_ = std::span<const std::uint8_t>(input_).first(count);
      }
      // No stored byte left: the end, if no frame is half decoded.
      if (held_.empty() && (ended_ || !started_)) {
        if (mayEnd) return 0;
        throw DeltaError("delta stream ends early");
      }
      const StreamDecoder::Step done = decoder_.decode(held_, out);
      if (done.failed) throw DeltaError("delta stream damaged");
      started_ = true;
      held_ = held_.subspan(done.consumed);
      ended_ = done.frameEnded;
      if (done.produced > 0) return done.produced;
      if (done.consumed == 0 && !ended_) {
        throw DeltaError(held_.empty() ? "delta stream ends early" : "delta stream damaged");
      }
    }
  }

  RandomAccessBytes& stored_;
  std::uint64_t next_;
  std::uint64_t end_;
  StreamDecoder decoder_;
  std::vector<std::uint8_t> input_;
  std::span<const std::uint8_t> held_;
  std::vector<std::uint8_t> buffer_;
  std::size_t bufferAt_ = 0;
  bool started_ = false;
  bool ended_ = false;
};

// The diff stream's tokens from its Burrows-Wheeler blocks.
class BwtTokens {
 public:
  explicit BwtTokens(StreamCursor& blocks) : blocks_(blocks) {}

  std::uint8_t byte() {
    if (at_ == size_) next_block();
    return tokens_[at_++];
  }

  bool at_end() { return at_ == size_ && blocks_.at_end(); }

  std::size_t memory() const {
    return transformed_.capacity() + tokens_.capacity() + work_.capacity() * sizeof(std::int32_t);
  }

 private:
  void next_block() {
    const std::uint64_t size = delta::get_number([this] { return blocks_.byte(); });
    if (size == 0 || size > delta::kBwtBlock) throw DeltaError("delta block size out of range");
    std::uint8_t index[4];
    blocks_.read(index);
    const std::uint32_t primary = index[0] | index[1] << 8 | index[2] << 16 | std::uint32_t{index[3]} << 24;
    if (transformed_.empty()) {
      transformed_.resize(delta::kBwtBlock);
      tokens_.resize(delta::kBwtBlock);
      work_.resize(delta::kBwtBlock);
    }
    const auto count = static_cast<std::size_t>(size);
    blocks_.read(std::span(transformed_).first(count));
    if (!delta::undo_bwt(std::span(transformed_).first(count), primary, tokens_, work_)) {
      throw DeltaError("delta block damaged");
    }
    at_ = 0;
    size_ = count;
  }

  StreamCursor& blocks_;
  std::vector<std::uint8_t> transformed_, tokens_;
  std::vector<std::int32_t> work_;
  std::size_t at_ = 0;
  std::size_t size_ = 0;
};

// The diff bytes from the diff stream's tokens (delta::put_zero_runs).
class ZeroRuns {
 public:
  explicit ZeroRuns(BwtTokens& tokens) : tokens_(tokens) {}

  // Takes up to `most` diff bytes that are 0 without decoding them: the
  // rest of the current zero run.
  std::size_t take_zeros(std::size_t most) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(zeros_, most));
    zeros_ -= count;
    return count;
  }

  std::uint8_t next() {
    if (zeros_ > 0) {
      --zeros_;
      return 0;
    }
    const std::uint8_t byte = tokens_.byte();
    if (byte != 0) return byte;
    const std::uint64_t run = delta::get_number([this] { return tokens_.byte(); });
    if (run >= delta::kLongestZeroRun) throw DeltaError("delta zero run too long");
    zeros_ = run;
    return 0;
  }

  bool at_end() { return zeros_ == 0 && tokens_.at_end(); }

 private:
  BwtTokens& tokens_;
  std::uint64_t zeros_ = 0;
};

}  // namespace

struct DeltaDecoder::State {
  State(RandomAccessBytes& storedBytes, RandomAccessBytes& old, std::uint64_t size)
      : stored(storedBytes), oldContent(old), newSize(size),
        header(delta::read_header(storedBytes, old.size(), size)) {}

  RandomAccessBytes& stored;
  RandomAccessBytes& oldContent;
  std::uint64_t newSize;
  delta::Header header;
  std::uint64_t produced = 0;
  // Suffix-array deltas: the entry being worked through.
  std::optional<StreamCursor> control, diffTokens, extra;
  std::optional<BwtTokens> diffBlocks;
  std::optional<ZeroRuns> diff;
  std::uint64_t oldAt = 0;
  std::uint64_t addLeft = 0;
  std::uint64_t copyLeft = 0;
  std::uint64_t nextOldAt = 0;
  delta::CarryChain carries;
  // Prefix deltas: the old file whole, and the one frame.
  std::vector<std::uint8_t> oldWhole;
  std::optional<StreamCursor> frame;

  void next_entry() {
    oldAt = nextOldAt;
    auto next = [this] { return control->byte(); };
    const std::uint64_t add = delta::get_number(next);
    const std::uint64_t copy = delta::get_number(next);
    const std::int64_t seek = delta::unzigzag(delta::get_number(next));
    const std::uint64_t oldSize = header.oldSize;
    const std::uint64_t room = newSize - produced;
    if (add > room || copy > room - add) throw DeltaError("delta entry reaches past the new size");
    if (add > oldSize - oldAt) throw DeltaError("delta entry reaches outside the old file");
    const std::uint64_t end = oldAt + add;
    if (seek < 0 ? static_cast<std::uint64_t>(-(seek + 1)) + 1 > end
                 : static_cast<std::uint64_t>(seek) > oldSize - end) {
      throw DeltaError("delta entry seeks outside the old file");
    }
    addLeft = add;
    copyLeft = copy;
    carries = {};
    nextOldAt = end + static_cast<std::uint64_t>(seek);
  }

  // The old bytes go straight into out, and only those whose diff byte or
  // carry is not 0 change: most of an approximate match is the old bytes.
  std::size_t add_some(std::span<std::uint8_t> out) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>({addLeft, out.size(), kPiece}));
    out = out.first(count);
    if (!oldContent.read_at(oldAt, out)) throw DeltaError("old file unreadable");
    for (std::size_t i = 0; i < count;) {
      if (carries.idle()) {
        i += diff->take_zeros(count - i);
        if (i == count) break;
      }
      out[i] = carries.apply(out[i], diff->next());
      ++i;
    }
    oldAt += count;
    addLeft -= count;
    return count;
  }

  std::size_t copy_some(std::span<std::uint8_t> out) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(copyLeft, out.size()));
    extra->read(out.first(count));
    copyLeft -= count;
    return count;
  }

  // Once the last new byte is made, nothing may be left of any stream.
  void check_end() {
    const bool clean = header.method == delta::Method::prefix
                           ? frame->at_end()
                           : control->at_end() && diff->at_end() && extra->at_end();
    if (!clean) throw DeltaError("delta has bytes left over");
  }
};

DeltaDecoder::DeltaDecoder(RandomAccessBytes& stored, RandomAccessBytes& oldContent,
                           std::uint64_t newSize)
    : state_(std::make_unique<State>(stored, oldContent, newSize)) {
  State& s = *state_;
  const std::uint64_t at = delta::header_size(s.header.method);
  if (s.header.method == delta::Method::prefix) {
    s.oldWhole.resize(static_cast<std::size_t>(s.header.oldSize));
    for (std::uint64_t done = 0; done < s.header.oldSize; done += kPiece) {
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, s.header.oldSize - done));
      if (!oldContent.read_at(done, std::span(s.oldWhole).subspan(static_cast<std::size_t>(done), count))) {
        throw DeltaError("old file unreadable");
      }
    }
    s.frame.emplace(stored, at, s.header.control, delta::kPrefixWindowLog);
    s.frame->refer_to(s.oldWhole);
  } else {
    s.control.emplace(stored, at, s.header.control, delta::kWindowLog);
    s.diffTokens.emplace(stored, at + s.header.control, s.header.diff, delta::kWindowLog);
    s.diffBlocks.emplace(*s.diffTokens);
    s.diff.emplace(*s.diffBlocks);
    s.extra.emplace(stored, at + s.header.control + s.header.diff, s.header.extra, delta::kWindowLog);
  }
  if (newSize == 0) s.check_end();
}

DeltaDecoder::~DeltaDecoder() = default;

std::size_t DeltaDecoder::read(std::span<std::uint8_t> out) {
  State& s = *state_;
  const std::uint64_t left = s.newSize - s.produced;
  if (left == 0) return 0;
  out = out.first(static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), left)));
  std::size_t done = 0;
  if (s.header.method == delta::Method::prefix) {
    s.frame->read(out);
    done = out.size();
  } else {
    while (done < out.size()) {
      if (s.addLeft > 0) {
        done += s.add_some(out.subspan(done));
      } else if (s.copyLeft > 0) {
        done += s.copy_some(out.subspan(done));
      } else {
        s.next_entry();
      }
    }
  }
  s.produced += done;
  if (s.produced == s.newSize) {
    if (s.addLeft != 0 || s.copyLeft != 0) throw DeltaError("delta entry reaches past the new size");
    s.check_end();
  }
  return done;
}

std::uint64_t DeltaDecoder::memory() const {
  const State& s = *state_;
  std::uint64_t total = sizeof(State) + s.oldWhole.capacity();
  for (const auto* cursor : {&s.control, &s.diffTokens, &s.extra, &s.frame}) {
    if (*cursor) total += (*cursor)->memory();
  }
  if (s.diffBlocks) total += s.diffBlocks->memory();
  return total;
}

std::uint64_t delta_decoder_memory() {
  // A stream cursor: zstd's context and window, its input piece and its
  // small buffer.
  const auto cursor = [](int windowLog) {
    return stream_decoder_memory(windowLog) + kPiece + 4096;
  };
  const std::uint64_t suffix = 3 * cursor(delta::kWindowLog) + 6 * delta::kBwtBlock;
  const std::uint64_t prefix = delta::kPrefixLargestOld + cursor(delta::kPrefixWindowLog);
  return sizeof(DeltaDecoder) + 2048 + std::max(suffix, prefix);
}

}  // namespace mendkit
