// Writing and reading key files of the Linux registry store, checked whole.
#include "platform/posix/registry_key_file.h"

#include <array>
#include <utility>

#include "platform/posix/registry_names.h"

namespace mendkit::platform::store {

namespace {

constexpr std::string_view kMagic = "MKREGKEY";
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kChecksumSize = 4;

constexpr std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

std::uint32_t crc32(std::string_view bytes) {
  static constexpr auto kTable = make_crc_table();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    crc = kTable[(crc ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

void put_u64(std::string& out, std::uint64_t value) {
  put_u32(out, static_cast<std::uint32_t>(value));
  put_u32(out, static_cast<std::uint32_t>(value >> 32));
}

void put_text(std::string& out, std::string_view text) {
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

// Reads numbers and texts from the front of a byte range; every read fails
// once the range runs short.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  bool u32(std::uint32_t& value) {
    if (rest_.size() < 4) return false;
    value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(rest_[i]);
    rest_.remove_prefix(4);
    return true;
  }
  bool u64(std::uint64_t& value) {
    std::uint32_t low = 0, high = 0;
    if (!u32(low) || !u32(high)) return false;
    value = (static_cast<std::uint64_t>(high) << 32) | low;
    return true;
  }
  bool text(std::string& value) {
    std::uint32_t length = 0;
    if (!u32(length) || length > rest_.size()) return false;
    value.assign(rest_.substr(0, length));
    rest_.remove_prefix(length);
    return true;
  }
  bool bytes(std::string_view& value, std::size_t count) {
    if (count > rest_.size()) return false;
    value = rest_.substr(0, count);
    rest_.remove_prefix(count);
    return true;
  }
  bool empty() const { return rest_.empty(); }
  std::size_t remaining() const { return rest_.size(); }

 private:
  std::string_view rest_;
};

// The byte format of a key file. All numbers are unsigned little-endian; a
// text is a u32 byte count and the bytes, with no terminating zero.
//
//   offset  size  field
//   0       8     "MKREGKEY"
//   8       4     format version: 1
//   12      4     body size B
//   16      B     body:
//                   text  the key's name
//                   text  the key's class
//                   u64   last write time (FILETIME)
//                   u32   value count N
//                   N times: text name, u32 type, text data (the exact bytes)
//   16 + B  4     CRC-32 (IEEE 802.3) of bytes 0 .. 16 + B
//
// A file is taken only when it is exactly 20 + B bytes long, every count fits
// in what remains, nothing is left over and the checksum matches; anything
// else is a corrupt key. Counts are checked before anything is allocated, so
// a damaged count cannot ask for memory the file does not hold.
std::string encode_body(const KeyRecord& record) {
  std::string body;
  put_text(body, record.name);
  put_text(body, record.keyClass);
  put_u64(body, record.lastWriteTime);
  put_u32(body, static_cast<std::uint32_t>(record.values.size()));
  for (const auto& value : record.values) {
    put_text(body, value.name);
    put_u32(body, value.type);
    put_text(body, value.data);
  }
  return body;
}

bool decode_value(Reader& reader, StoredValue& value) {
  return reader.text(value.name) && reader.u32(value.type) && reader.text(value.data);
}

bool decode_body(std::string_view body, KeyRecord& record) {
  Reader reader(body);
  std::uint32_t count = 0;
  if (!reader.text(record.name) || !reader.text(record.keyClass) ||
      !reader.u64(record.lastWriteTime) || !reader.u32(count)) {
    return false;
  }
  // Each value takes at least 12 bytes, which bounds a damaged count.
  if (count > reader.remaining() / 12) return false;
  record.values.assign(count, StoredValue{});
  for (auto& value : record.values) {
    if (!decode_value(reader, value)) return false;
  }
  return reader.empty();
}

}  // namespace

StoredValue* KeyRecord::find_value(std::string_view valueName) {
  for (auto& value : values) {
    if (same_name(value.name, valueName)) return &value;
  }
  return nullptr;
}

const StoredValue* KeyRecord::find_value(std::string_view valueName) const {
  return const_cast<KeyRecord*>(this)->find_value(valueName);
}

std::string encode_key_record(const KeyRecord& record) {
  const std::string body = encode_body(record);
  std::string file(kMagic);
  put_u32(file, kFormatVersion);
  put_u32(file, static_cast<std::uint32_t>(body.size()));
  file += body;
  put_u32(file, crc32(file));
  return file;
}

bool decode_key_record(std::string_view bytes, KeyRecord& record) {
  Reader header(bytes);
  std::string_view magic, body;
  std::uint32_t version = 0, bodySize = 0, checksum = 0;
  if (!header.bytes(magic, kMagic.size()) || magic != kMagic || !header.u32(version) ||
      version != kFormatVersion || !header.u32(bodySize)) {
    return false;
  }
  if (header.remaining() != std::size_t{bodySize} + kChecksumSize) return false;
  if (!header.bytes(body, bodySize) || !header.u32(checksum)) return false;
  if (checksum != crc32(bytes.substr(0, kHeaderSize + bodySize))) return false;
  KeyRecord decoded;
  if (!decode_body(body, decoded)) return false;
  record = std::move(decoded);
  return true;
}

}  // namespace mendkit::platform::store
