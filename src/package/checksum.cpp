// The checksums on xxHash's XXH3, compiled into this file alone.
#include "package/checksum.h"

// XXH_INLINE_ALL comes with the library's target: xxHash compiles in here.
#include <xxhash.h>

namespace mendkit {

// Defined only here, so xxHash's types stay out of the header.
struct ContentHasher::State {
  XXH3_state_t xxh;
};

// The constructor resets the state, so a new hasher is ready for update without calling reset
// first.
ContentHasher::ContentHasher() : state_(std::make_unique<State>()) { reset(); }
ContentHasher::~ContentHasher() = default;

void ContentHasher::reset() { XXH3_128bits_reset(&state_->xxh); }

void ContentHasher::update(std::span<const std::uint8_t> bytes) {
  XXH3_128bits_update(&state_->xxh, bytes.data(), bytes.size());
}

namespace {

// Copies the 16 canonical big-endian bytes, so a digest's byte order does not depend on the
// machine.
ContentHash canonical(XXH128_hash_t hash) {
  XXH128_canonical_t bytes;
  XXH128_canonicalFromHash(&bytes, hash);
  ContentHash out;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = bytes.digest[i];
  return out;
}

}  // namespace

// The state is only read, so more update calls may follow, and a later digest covers every byte
// fed so far.
ContentHash ContentHasher::digest() const { return canonical(XXH3_128bits_digest(&state_->xxh)); }

// Same result as a ContentHasher fed these bytes in any split.
ContentHash content_hash_of(std::span<const std::uint8_t> bytes) {
  return canonical(XXH3_128bits(bytes.data(), bytes.size()));
}

struct ChainHasher::State {
  XXH3_state_t xxh;
};

// A new chain starts from seed 0.
ChainHasher::ChainHasher() : state_(std::make_unique<State>()) { reset(0); }
ChainHasher::~ChainHasher() = default;

// Also clears every byte fed before.
void ChainHasher::reset(std::uint64_t seed) { XXH3_64bits_reset_withSeed(&state_->xxh, seed); }

void ChainHasher::update(std::span<const std::uint8_t> bytes) {
  XXH3_64bits_update(&state_->xxh, bytes.data(), bytes.size());
}

std::uint64_t ChainHasher::digest() const { return XXH3_64bits_digest(&state_->xxh); }

}  // namespace mendkit
