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
  // An empty buffer to decode into; an empty span stops the decoding.
  virtual std::span<std::uint8_t> buffer() = 0;
  // The first count bytes of the last buffer are the file's next content;
  // blocksRead: the file's data blocks taken from the payload so far.
  virtual void filled(std::size_t count, std::uint32_t blocksRead) = 0;
};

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
  // Decodes the plan's files in order, one per call.
  Outcome decode_next(DecodeTarget& target);

 private:
  BufferedFileSource source_;
  const PayloadPlan& plan_;
  StreamDecoder decoder_;
  std::size_t next_ = 0;
};

}  // namespace mendkit
