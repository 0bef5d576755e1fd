// Checksums of payload bytes: a 64-bit chain over every stored byte of a
// compressed payload, and a 128-bit fingerprint of each file's content.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace mendkit {

// A file's content fingerprint, in xxHash's canonical (big-endian) byte order.
using ContentHash = std::array<std::uint8_t, 16>;

// XXH3-128 of a file's bytes, fed in pieces.
class ContentHasher {
 public:
  ContentHasher();
  ~ContentHasher();
  ContentHasher(const ContentHasher&) = delete;
  ContentHasher& operator=(const ContentHasher&) = delete;

  void reset();
  void update(std::span<const std::uint8_t> bytes);
  ContentHash digest() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

ContentHash content_hash_of(std::span<const std::uint8_t> bytes);

// XXH3-64 of a record's bytes seeded with the checksum before it, so every
// record's checksum also vouches for all the bytes before it.
class ChainHasher {
 public:
  ChainHasher();
  ~ChainHasher();
  ChainHasher(const ChainHasher&) = delete;
  ChainHasher& operator=(const ChainHasher&) = delete;

  void reset(std::uint64_t seed);
  void update(std::span<const std::uint8_t> bytes);
  void update(const void* bytes, std::size_t count) {
    update(std::span(static_cast<const std::uint8_t*>(bytes), count));
  }
  std::uint64_t digest() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace mendkit
