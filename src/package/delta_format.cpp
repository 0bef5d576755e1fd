// The delta header's bytes and the control entries' numbers.
#include "package/delta_format.h"

#include <array>

namespace mendkit::delta {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'M', 'K', 'D', '1'};

// Writes value little-endian into bytes already present at at to at + 7; out must be at least at +
// 8 bytes long.
void put64(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t get64(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= std::uint64_t{bytes[at + i]} << (8 * i);
  return value;
}

// LEB128: seven bits per byte, lowest first, the high bit set on every byte but the last. For
// example 300 becomes 0xAC then 0x02.
void put_number(std::vector<std::uint8_t>& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

}  // namespace

std::size_t header_size(Method method) {
  return method == Method::prefix ? kPrefixHeaderSize : kSuffixHeaderSize;
}

std::vector<std::uint8_t> write_header(const Header& header) {
  // The header starts zero-filled, so bytes 5 to 7 stay 0 as read_header requires.
  std::vector<std::uint8_t> out(header_size(header.method), 0);
  std::copy(kMagic.begin(), kMagic.end(), out.begin());
  out[4] = static_cast<std::uint8_t>(header.method);
  put64(out, 8, header.newSize);
  put64(out, 16, header.oldSize);
  if (header.method == Method::suffix) {
    put64(out, 24, header.control);
    put64(out, 32, header.diff);
    put64(out, 40, header.extra);
  }
  return out;
}

Header read_header(RandomAccessBytes& stored, std::uint64_t oldSize, std::uint64_t newSize) {
  std::array<std::uint8_t, kSuffixHeaderSize> bytes{};
  const std::uint64_t size = stored.size();
  // Only the first kSmallestHeaderSize bytes are read first, enough for a prefix header; the rest
  // is read once the method is known to be suffix.
  if (size < kSmallestHeaderSize || !stored.read_at(0, std::span(bytes).first(kSmallestHeaderSize))) {
    throw DeltaError("delta too short for its header");
  }
  if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin()) || bytes[5] || bytes[6] || bytes[7]) {
    throw DeltaError("not a delta this program reads");
  }
  Header header;
  header.newSize = get64(bytes, 8);
  header.oldSize = get64(bytes, 16);
  // The sizes are checked against the caller's before the method byte is looked at.
  if (header.newSize != newSize) throw DeltaError("delta made for another new size");
  if (header.oldSize != oldSize) throw DeltaError("delta made for another old size");
  switch (bytes[4]) {
    case static_cast<std::uint8_t>(Method::prefix):
      header.method = Method::prefix;
      if (oldSize > kPrefixLargestOld) throw DeltaError("prefix delta against too large an old file");
      // A prefix delta's single frame is everything after its header, so its length comes from the
      // stored size.
      header.control = size - kPrefixHeaderSize;
      return header;
    case static_cast<std::uint8_t>(Method::suffix):
      header.method = Method::suffix;
      break;
    default:
      throw DeltaError("not a delta this program reads");
  }
  if (size < kSuffixHeaderSize ||
      !stored.read_at(kSmallestHeaderSize, std::span(bytes).subspan(kSmallestHeaderSize))) {
    throw DeltaError("delta too short for its header");
  }
  header.control = get64(bytes, 24);
  header.diff = get64(bytes, 32);
  header.extra = get64(bytes, 40);
  // The checks are ordered so no subtraction wraps. For example, with 100 stored bytes, room is
  // 52; control 20 and diff 30 then require extra to be exactly 2.
  const std::uint64_t room = size - kSuffixHeaderSize;
  if (header.control > room || header.diff > room - header.control ||
      header.extra != room - header.control - header.diff) {
    throw DeltaError("delta streams do not fill its stored bytes");
  }
  return header;
}

void put_zero_runs(std::span<const std::uint8_t> diff, std::vector<std::uint8_t>& out) {
  for (std::size_t at = 0; at < diff.size();) {
    if (diff[at] != 0) {
      out.push_back(diff[at++]);
      continue;
    }
    std::size_t run = 1;
    while (run < kLongestZeroRun && at + run < diff.size() && diff[at + run] == 0) ++run;
    out.push_back(0);
    // The count is stored minus one: five zeros become 0x00 0x04.
    put_number(out, run - 1);
    at += run;
  }
}

void put_control(std::vector<std::uint8_t>& out, const ControlEntry& entry) {
  put_number(out, entry.add);
  put_number(out, entry.copy);
  const auto seek = static_cast<std::uint64_t>(entry.seek);
  // Zigzag keeps small seeks short in either direction: seek 1 becomes 2, seek -1 becomes 1, and
  // seek -2 becomes 3.
  put_number(out, (seek << 1) ^ static_cast<std::uint64_t>(entry.seek >> 63));
}

}  // namespace mendkit::delta
