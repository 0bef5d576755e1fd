// The x86 branch-target filter: CALL displacements in machine code turned into absolute targets before
// compression and back while decoding, streaming over a file handed over in chunks of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace mendkit {

// The rule both directions share. Every E8 byte (CALL rel32) that is not itself part of an earlier
// CALL's displacement takes the four bytes after it as its displacement, converted or not, and the
// scan goes on after them; an E8 in a file's last four bytes takes none. A displacement whose top
// byte is 0x00 or 0xFF (within 16 MiB either way) becomes the target, the file offset of the next
// instruction plus the displacement, wrapped into the same range, so its top byte stays 0x00 or
// 0xFF and the decoder converts exactly the positions the encoder did. E9 (JMP) and the 0F 8x
// conditional jumps are left alone: converting them made the measured payloads larger
// (docs/architecture.md, "The x86 branch filter").
enum class X86BranchDirection { encode, decode };

// The bytes a call made final, in file order: first those held back from earlier calls (valid until
// the next call), then a prefix of the chunk just given, converted in place.
struct X86FinalBytes {
  std::span<const std::uint8_t> carried;
  std::span<const std::uint8_t> chunk;
  std::size_t size() const { return carried.size() + chunk.size(); }
};

// One file's bytes through the filter, in order, in chunks of any size (1 byte up). A chunk's bytes
// after its returned prefix (at most 4, a CALL whose displacement the chunk does not complete) are
// copied into the filter and come out of a later call or of finish(), so the caller's buffer may be
// reused at once. The memory is the object, whatever the file's size.
class X86BranchFilter {
 public:
  explicit X86BranchFilter(X86BranchDirection direction) : direction_(direction) {}

  X86FinalBytes process(std::span<std::uint8_t> chunk);

  // The end of the file: the bytes still held, which stay as they are (a CALL in the last four bytes
  // is never converted). The filter then starts a new file at offset 0.
  std::span<const std::uint8_t> finish();

  // The file offset of the next byte that is not yet final.
  std::uint64_t position() const { return position_; }

 private:
  static constexpr std::size_t kHeld = 4;
  X86BranchDirection direction_;
  std::uint64_t position_ = 0;
  std::uint8_t held_[kHeld] = {};
  std::size_t heldCount_ = 0;
  std::uint8_t carried_[kHeld] = {};
};

class X86BranchEncoder : public X86BranchFilter {
 public:
  X86BranchEncoder() : X86BranchFilter(X86BranchDirection::encode) {}
};

class X86BranchDecoder : public X86BranchFilter {
 public:
  X86BranchDecoder() : X86BranchFilter(X86BranchDirection::decode) {}
};

// A whole file in memory, converted in place: the same bytes the streaming filter gives.
void x86_encode_branches(std::span<std::uint8_t> file);
void x86_decode_branches(std::span<std::uint8_t> file);

}  // namespace mendkit
