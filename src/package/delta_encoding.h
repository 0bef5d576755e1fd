// The encode stage of a delta pack: a changed file's delta against the old
// version's file, kept only when it is smaller than the file compressed whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/checksum.h"
#include "platform/system_error.h"

namespace mendkit {

struct EncodedDelta {
  enum class Outcome {
    delta,     // stored holds the delta: smaller than the whole file compressed
    whole,     // the delta is no smaller: the file goes into the stream
    unopened,  // failedPath could not be opened (failedCode)
  };
  Outcome outcome = Outcome::whole;
  std::vector<std::uint8_t> stored;  // what the record's data blocks hold
  std::uint64_t size = 0;            // the new file
  ContentHash contentHash{};
  std::uint64_t oldSize = 0;         // the file it applies to
  ContentHash oldHash{};
  std::string failedPath;
  platform::ErrorCode failedCode = platform::error::kSuccess;
};

// The estimate of the whole file's size is the file compressed on its own
// at the level (at most 9, with its 8 MiB window), stopped as soon as it
// passes the delta's size. Throws std::bad_alloc when the diff lacks memory.
EncodedDelta encode_file_delta(const std::string& oldPath, const std::string& newPath, int level);

}  // namespace mendkit
