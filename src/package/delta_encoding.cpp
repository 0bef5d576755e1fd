// A changed file's delta, its hashes, and the size the file would take whole.
#include "package/delta_encoding.h"

#include <algorithm>

#include "package/delta_codec.h"
#include "package/file_bytes.h"
#include "package/zstd_stream.h"
#include "platform/file.h"

namespace mendkit {

namespace {

// One 1 MiB buffer serves both the content hashes and the whole-file estimate, so a file of any
// size is read in bounded memory.
constexpr std::size_t kPiece = 1 << 20;
constexpr int kHighestEstimateLevel = 9;

// Counts compressed bytes and throws them away, so the whole-file size can be measured without
// holding the compressed output.
class SizeCounter final : public StreamOutput {
 public:
  void take(std::span<const std::uint8_t> bytes) override { total += bytes.size(); }
  std::uint64_t total = 0;
};

// Whether the file compressed whole takes more than limit bytes.
bool larger_whole(platform::File& file, int level, std::uint64_t limit,
                  std::vector<std::uint8_t>& buffer) {
  // The level is capped for the estimate: a requested level of 19 is measured at 9.
  StreamEncoder encoder(stream_settings_for_level(std::min(level, kHighestEstimateLevel)));
  SizeCounter counted;
  for (std::uint64_t at = 0;;) {
    const std::size_t got = file.read_at(at, buffer.data(), buffer.size());
    if (got == 0) break;
    encoder.compress(std::span(buffer.data(), got), counted);
    // Once the count passes the limit the answer is already true, so the rest of the file is not
    // compressed and the encoder is never ended.
    if (counted.total > limit) return true;
    at += got;
  }
  // Ending the frame flushes what the encoder still holds, so the final total includes it.
  encoder.end(counted);
  return counted.total > limit;
}

}  // namespace

EncodedDelta encode_file_delta(const std::string& oldPath, const std::string& newPath, int level) {
  EncodedDelta encoded;
  platform::File oldFile, newFile;
  // Both files are opened in order; the first that fails is recorded with its path and code, and
  // the delta is not attempted.
  for (auto [file, path] : {std::pair{&oldFile, &oldPath}, std::pair{&newFile, &newPath}}) {
    if (const platform::ErrorCode code = file->open(*path, platform::kReadExclusive)) {
      encoded.outcome = EncodedDelta::Outcome::unopened;
      encoded.failedPath = *path;
      encoded.failedCode = code;
      return encoded;
    }
  }
  std::vector<std::uint8_t> buffer(kPiece);
  encoded.oldSize = oldFile.length();
  encoded.size = newFile.length();
  encoded.oldHash = file_content_hash(oldFile, buffer);
  encoded.contentHash = file_content_hash(newFile, buffer);
  FileBytes oldBytes(oldFile), newBytes(newFile);
  encoded.stored = encode_delta(oldBytes, newBytes, DeltaSettings{level});
  // The delta is kept only when the whole file compresses to strictly more bytes; on a tie the
  // file goes whole.
  if (larger_whole(newFile, level, encoded.stored.size(), buffer)) {
    encoded.outcome = EncodedDelta::Outcome::delta;
  } else {
    encoded.outcome = EncodedDelta::Outcome::whole;
    // Swapping with an empty vector releases the delta's memory as well as its contents.
    std::vector<std::uint8_t>().swap(encoded.stored);
  }
  return encoded;
}

}  // namespace mendkit
