// The payload stream on libzstd, compiled into this file alone: its
// contexts live in RAII holders here, and nothing else sees zstd's types.
#include "package/zstd_stream.h"

#include <algorithm>
#include <new>
#include <vector>

#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include "platform/large_memory.h"

namespace mendkit {

namespace {

// The level quick_compressed_size compresses at when the packer weighs a sample.
constexpr int kQuickLevel = 3;
// Window logs below and from kFirstLargeWindowLevel: 2^23 is 8 MiB and 2^27 is 128 MiB.
constexpr int kSmallWindowLog = 23;
constexpr int kLargeWindowLog = 27;
constexpr int kFirstLargeWindowLevel = 10;

}  // namespace

// The level is clamped first, so level 30 gives 22 with the 128 MiB window and long-distance
// matching, and level 0 gives 1 with the 8 MiB window.
StreamSettings stream_settings_for_level(int level) {
  StreamSettings settings;
  settings.level = std::clamp(level, kLowestStreamLevel, kHighestStreamLevel);
  const bool large = settings.level >= kFirstLargeWindowLevel;
  settings.windowLog = large ? kLargeWindowLog : kSmallWindowLog;
  settings.longDistance = large;
  return settings;
}

namespace {

// zstd's memory: small pieces from the heap, its window and tables (a MiB
// and more) from the system as large memory. Each piece carries its size
// and origin in front of it, aligned for anything zstd keeps there.
struct alignas(64) PieceHeader {
  std::size_t size;
  bool large;
};
// Requests of a MiB or more go to platform::allocate_large, and smaller ones go to the aligned
// heap.
constexpr std::size_t kLargePiece = std::size_t{1} << 20;

void* allocate_piece(void*, std::size_t size) {
  // The header sits just before the address zstd gets, and total includes it, so free_piece can
  // return exactly what was taken to the allocator it came from.
  const std::size_t total = size + sizeof(PieceHeader);
  const bool large = size >= kLargePiece;
  void* memory = large ? platform::allocate_large(total)
                       : ::operator new(total, std::align_val_t{alignof(PieceHeader)}, std::nothrow);
  if (!memory) return nullptr;
  auto* header = new (memory) PieceHeader{total, large};
  return header + 1;
}

void free_piece(void*, void* address) {
  if (!address) return;
  // zstd hands back the address allocate_piece returned; the header in front of it gives the size
  // and the allocator.
  auto* header = static_cast<PieceHeader*>(address) - 1;
  if (header->large) {
    platform::release_large(header, header->size);
  } else {
    ::operator delete(header, std::align_val_t{alignof(PieceHeader)});
  }
}

// Both contexts take all their memory through these two functions, which ignore the opaque
// pointer.
constexpr ZSTD_customMem kMemory = {allocate_piece, free_piece, nullptr};

void check(std::size_t code) {
  // Every zstd error is raised as std::bad_alloc, whatever its code.
  if (ZSTD_isError(code)) throw std::bad_alloc();
}

void apply(ZSTD_CCtx_params* params, const StreamSettings& settings) {
  // Init resets the parameters to the level's defaults, so the window and long-distance settings
  // must follow it to take effect.
  check(ZSTD_CCtxParams_init(params, settings.level));
  check(ZSTD_CCtxParams_setParameter(params, ZSTD_c_windowLog, settings.windowLog));
  check(ZSTD_CCtxParams_setParameter(params, ZSTD_c_enableLongDistanceMatching,
                                     settings.longDistance ? ZSTD_ps_enable : ZSTD_ps_disable));
  // Every file carries its own checksum; the frame needs none, nor a size.
  check(ZSTD_CCtxParams_setParameter(params, ZSTD_c_checksumFlag, 0));
  check(ZSTD_CCtxParams_setParameter(params, ZSTD_c_contentSizeFlag, 0));
}

}  // namespace

struct StreamEncoder::Context {
  // This is null when memory is short, which the constructor checks before anything else uses it.
  ZSTD_CCtx* cctx = ZSTD_createCCtx_advanced(kMemory);
  // One output buffer of zstd's recommended size, reused by every round of run.
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(ZSTD_CStreamOutSize());
  ~Context() { ZSTD_freeCCtx(cctx); }
};

StreamEncoder::StreamEncoder(const StreamSettings& settings)
    : context_(std::make_unique<Context>()) {
  if (!context_->cctx) throw std::bad_alloc();
  // The parameters are gathered in their own object and applied in one call, and the object is
  // freed on both paths, including when apply throws.
  ZSTD_CCtx_params* params = ZSTD_createCCtxParams();
  if (!params) throw std::bad_alloc();
  try {
    apply(params, settings);
    check(ZSTD_CCtx_setParametersUsingCCtxParams(context_->cctx, params));
  } catch (...) {
    ZSTD_freeCCtxParams(params);
    throw;
  }
  ZSTD_freeCCtxParams(params);
}

StreamEncoder::~StreamEncoder() = default;

void StreamEncoder::run(std::span<const std::uint8_t> input, int directive,
                        StreamOutput& output) {
  ZSTD_inBuffer in{input.data(), input.size(), 0};
  const auto mode = static_cast<ZSTD_EndDirective>(directive);
  for (;;) {
    // Each round offers the whole buffer again, since the previous round's bytes have already gone
    // to output.
    ZSTD_outBuffer out{context_->out.data(), context_->out.size(), 0};
    const std::size_t left = ZSTD_compressStream2(context_->cctx, &out, &in, mode);
    // A compressing context fails only for want of memory.
    check(left);
    if (out.pos > 0) output.take(std::span(context_->out.data(), out.pos));
    // Continue returns once all input is taken in, while flush and end need rounds until zstd
    // reports nothing left to write, since a full buffer can hold more back.
    const bool done = mode == ZSTD_e_continue ? in.pos == in.size : left == 0;
    if (done) return;
  }
}

void StreamEncoder::refer_to(std::span<const std::uint8_t> prefix) {
  // The prefix is referenced, not copied, which is why it must outlive the frame.
  check(ZSTD_CCtx_refPrefix(context_->cctx, prefix.data(), prefix.size()));
}

void StreamEncoder::compress(std::span<const std::uint8_t> input, StreamOutput& output) {
  // Empty input makes no call to zstd at all.
  if (!input.empty()) run(input, ZSTD_e_continue, output);
}

void StreamEncoder::compress_frame(std::span<const std::uint8_t> input, StreamOutput& output) {
  // The pledged size lets zstd size its tables, and with contentSizeFlag off it is not written
  // into the frame; the input is exactly that size.
  check(ZSTD_CCtx_setPledgedSrcSize(context_->cctx, input.size()));
  run(input, ZSTD_e_end, output);
}

void StreamEncoder::flush(StreamOutput& output) { run({}, ZSTD_e_flush, output); }

void StreamEncoder::end(StreamOutput& output) { run({}, ZSTD_e_end, output); }

struct StreamDecoder::Context {
  ZSTD_DCtx* dctx = ZSTD_createDCtx_advanced(kMemory);
  ~Context() { ZSTD_freeDCtx(dctx); }
};

StreamDecoder::StreamDecoder(int windowLog) : context_(std::make_unique<Context>()) {
  if (!context_->dctx) throw std::bad_alloc();
  // A frame declaring a larger window fails in decode instead of having that window allocated.
  check(ZSTD_DCtx_setParameter(context_->dctx, ZSTD_d_windowLogMax, windowLog));
}

StreamDecoder::~StreamDecoder() = default;

StreamDecoder::Step StreamDecoder::decode(std::span<const std::uint8_t> input,
                                          std::span<std::uint8_t> output) {
  ZSTD_inBuffer in{input.data(), input.size(), 0};
  ZSTD_outBuffer out{output.data(), output.size(), 0};
  const std::size_t result = ZSTD_decompressStream(context_->dctx, &out, &in);
  Step step;
  step.consumed = in.pos;
  step.produced = out.pos;
  step.failed = ZSTD_isError(result);
  // A result of 0 means a frame was fully decoded and flushed, and any other non-error value means
  // more is to come.
  step.frameEnded = !step.failed && result == 0;
  return step;
}

void StreamDecoder::refer_to(std::span<const std::uint8_t> prefix) {
  check(ZSTD_DCtx_refPrefix(context_->dctx, prefix.data(), prefix.size()));
}

// This reports what the context holds now, which grows once a frame's window is allocated.
std::size_t StreamDecoder::memory() const { return ZSTD_sizeof_DStream(context_->dctx); }

std::size_t stream_decoder_memory(int windowLog) {
  // zstd's estimate covers the context, its window and its buffers; each
  // piece also carries the allocator's header.
  constexpr std::size_t kPieces = 8;
  // For windowLog 25 this is zstd's estimate for a 32 MiB window plus eight 64-byte piece headers.
  return ZSTD_estimateDStreamSize(std::size_t{1} << windowLog) + kPieces * sizeof(PieceHeader);
}

std::optional<int> frame_window_log(std::span<const std::uint8_t> bytes) {
  ZSTD_frameHeader header;
  // A nonzero result is either an error or a count of bytes still needed to hold the header, and
  // both give nothing.
  if (ZSTD_getFrameHeader(&header, bytes.data(), bytes.size()) != 0) return std::nullopt;
  // Skippable frames declare no window.
  if (header.frameType != ZSTD_frame || header.windowSize == 0) return std::nullopt;
  int log = 0;
  while ((std::uint64_t{1} << log) < header.windowSize) ++log;
  return log;
}

std::size_t quick_compressed_size(std::span<const std::uint8_t> bytes) {
  // compressBound sizes the buffer for the worst case, so the output always fits.
  std::vector<std::uint8_t> out(ZSTD_compressBound(bytes.size()));
  const std::size_t size = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), kQuickLevel);
  // On failure the input's own size stands, so a trial sees no gain from it.
  return ZSTD_isError(size) ? bytes.size() : size;
}

}  // namespace mendkit
