// The zlib streams behind BlockDeflater and BlockInflater, each opened once
// and reset per block, since opening one costs more than a small block.
#include "package/block_codec.h"

#include <zlib.h>

#include <new>

namespace mendkit {

namespace {

Bytef* bytes(const std::uint8_t* data) { return const_cast<Bytef*>(data); }

}  // namespace

struct BlockDeflater::Stream {
  z_stream z{};
  explicit Stream(int level) {
    if (deflateInit(&z, level) != Z_OK) throw std::bad_alloc();
  }
  ~Stream() { deflateEnd(&z); }
};

BlockDeflater::BlockDeflater(int level) : stream_(std::make_unique<Stream>(level)) {}
BlockDeflater::~BlockDeflater() = default;

bool BlockDeflater::compress(std::span<const std::uint8_t> block,
                             std::span<const std::uint8_t> dictionary,
                             std::vector<std::uint8_t>& out) {
  z_stream& z = stream_->z;
  deflateReset(&z);
  if (!dictionary.empty()) {
    deflateSetDictionary(&z, bytes(dictionary.data()), static_cast<uInt>(dictionary.size()));
  }
  // Room for one byte less than the block: a form that does not fit is not
  // smaller, and the block stays raw.
  out.resize(block.size());
  if (block.empty()) return false;
  z.next_in = bytes(block.data());
  z.avail_in = static_cast<uInt>(block.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(block.size() - 1);
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) return false;
  out.resize(z.total_out);
  return true;
}

struct BlockInflater::Stream {
  z_stream z{};
  Stream() {
    if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
  }
  ~Stream() { inflateEnd(&z); }
};

BlockInflater::BlockInflater() : stream_(std::make_unique<Stream>()) {}
BlockInflater::~BlockInflater() = default;

std::optional<std::uint32_t> BlockInflater::inflate(std::span<const std::uint8_t> stored,
                                                    std::span<const std::uint8_t> dictionary,
                                                    std::span<std::uint8_t> out) {
  z_stream& z = stream_->z;
  inflateReset(&z);
  z.next_in = bytes(stored.data());
  z.avail_in = static_cast<uInt>(stored.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int status = ::inflate(&z, Z_FINISH);
  if (status == Z_NEED_DICT) {
    // zlib checks the dictionary against the stream's own record of it.
    if (dictionary.empty() ||
        inflateSetDictionary(&z, bytes(dictionary.data()),
                             static_cast<uInt>(dictionary.size())) != Z_OK) {
      return std::nullopt;
    }
    status = ::inflate(&z, Z_FINISH);
  }
  // The end of the stream (its checksum checked) with all input used; a
  // full output before the end is a block larger than out.
  if (status != Z_STREAM_END || z.avail_in != 0) return std::nullopt;
  return static_cast<std::uint32_t>(z.total_out);
}

}  // namespace mendkit
