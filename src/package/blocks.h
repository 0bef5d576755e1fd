// Blocks, the unit of the payload: a 4-byte unsigned little-endian length N
// followed by N bytes. Texts carry their terminating zero inside N; numbers
// are 4-byte blocks; file data goes in blocks of at most 10000 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/byte_stream.h"

namespace mendkit {

inline constexpr std::uint32_t kDataBlockSize = 10000;

void write_block(ByteSink& sink, const void* data, std::uint32_t count);
void write_text_block(ByteSink& sink, const std::string& text);
void write_number_block(ByteSink& sink, std::uint32_t value);

// Reads one block into buffer (which is released first) and its length.
// Returns false when the 4 length bytes or the N bytes are not all there; a
// length larger than what remains fails at once, before anything that size
// is allocated, so a corrupt length cannot exhaust memory.
bool read_block(ByteSource& source, std::vector<std::uint8_t>& buffer, std::uint32_t& length);

// A text block's text: its bytes up to the first zero, or all of them when
// the block holds no zero.
std::string block_text(const std::vector<std::uint8_t>& buffer);

// A number block's value; false unless the block holds exactly 4 bytes.
bool block_number(const std::vector<std::uint8_t>& buffer, std::uint32_t& value);

void put_le32(std::uint8_t* out, std::uint32_t value);
std::uint32_t get_le32(const std::uint8_t* in);

}  // namespace mendkit
