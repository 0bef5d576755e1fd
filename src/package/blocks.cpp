/*
 * Block writes all go through write_block, which emits the little-endian length and then the
 * bytes; reads go through read_block, whose buffer block_text and block_number then interpret as
 * text or number.
 */
#include "package/blocks.h"

#include <algorithm>

namespace mendkit {

void put_le32(std::uint8_t* out, std::uint32_t value) {
  // Byte i takes bits 8i to 8i+7, so 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t get_le32(const std::uint8_t* in) {
  return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
         static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

void write_block(ByteSink& sink, const void* data, std::uint32_t count) {
  std::uint8_t length[4];
  put_le32(length, count);
  sink.write(length, sizeof length);
  // A zero-length block is only its 4 length bytes.
  if (count > 0) sink.write(data, count);
}

void write_text_block(ByteSink& sink, const std::string& text) {
  // c_str() supplies the terminating zero that the block carries.
  write_block(sink, text.c_str(), static_cast<std::uint32_t>(text.size() + 1));
}

void write_number_block(ByteSink& sink, std::uint32_t value) {
  std::uint8_t bytes[4];
  put_le32(bytes, value);
  write_block(sink, bytes, sizeof bytes);
}

bool read_block(ByteSource& source, std::vector<std::uint8_t>& buffer, std::uint32_t& length) {
  // Swapping with an empty vector frees the capacity, not just the contents, so a failed read
  // leaves buffer empty and unallocated.
  std::vector<std::uint8_t>().swap(buffer);
  std::uint8_t lengthBytes[4];
  if (source.read(lengthBytes, sizeof lengthBytes) != sizeof lengthBytes) return false;
  length = get_le32(lengthBytes);
  if (length > source.remaining()) return false;
  buffer.resize(length);
  if (source.read(buffer.data(), length) != length) {
    // A short read releases the buffer again, so a failure never leaves part of a block behind.
    std::vector<std::uint8_t>().swap(buffer);
    return false;
  }
  return true;
}

std::string block_text(const std::vector<std::uint8_t>& buffer) {
  const auto end = std::find(buffer.begin(), buffer.end(), std::uint8_t{0});
  return std::string(buffer.begin(), end);
}

bool block_number(const std::vector<std::uint8_t>& buffer, std::uint32_t& value) {
  if (buffer.size() != 4) return false;
  value = get_le32(buffer.data());
  return true;
}

}  // namespace mendkit
