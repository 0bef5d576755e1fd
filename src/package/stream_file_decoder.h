// Decoding a compressed payload's files one after another, each checked
// against its planned size and content hash as its bytes come out.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "package/buffered_file_source.h"
#include "package/payload_plan.h"
#include "package/zstd_stream.h"
#include "platform/file.h"

namespace mendkit {

// Where decoded content goes: buffers handed out one at a time, each handed
// back filled.
class DecodeTarget {
 public:
  virtual ~DecodeTarget() = default;
  // An empty buffer to decode into (more than kDecodeMargin * 2 bytes); an
  // empty span stops the decoding.
  virtual std::span<std::uint8_t> buffer() = 0;
  // content, a part of the last buffer, is the file's next content (it may
  // be empty); blocksRead: the file's data blocks taken so far.
  virtual void filled(std::span<const std::uint8_t> content, std::uint32_t blocksRead) = 0;
};

// The room a buffer keeps free at each end for the bytes the branch filter
// holds back between buffers.
inline constexpr std::size_t kDecodeMargin = 4;

class StreamFileDecoder {
 public:
  // file: the patch, open for reading for as long as this object lives.
  StreamFileDecoder(platform::File& file, const PayloadPlan& plan);
  ~StreamFileDecoder();

  enum class Outcome {
    decoded,  // every byte as planned, the hash holding
    damaged,  // the stream fails, or gives other content than planned
    stopped,  // the target handed out no buffer
  };
  // Decodes the plan's whole files in order, one per call; delta records
  // are passed over.
  Outcome decode_next(DecodeTarget& target);

 private:
  BufferedFileSource source_;
  const PayloadPlan& plan_;
  StreamDecoder decoder_;
  std::size_t next_ = 0;
  std::size_t lastWhole_ = 0;  // the record whose data ends the frame
};

}  // namespace mendkit
