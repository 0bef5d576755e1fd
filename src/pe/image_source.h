// Where the bytes of a PE image come from, read with every offset checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace mendkit::pe {

// Larger images are not read at all: no executable this program meets comes
// near it, and it keeps a damaged or hostile file from costing much.
inline constexpr std::uint64_t kMaxImageSize = std::uint64_t{256} << 20;

// A run of bytes in the image: [offset, offset + size).
struct Extent {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;

  std::uint64_t end() const { return offset + size; }
  bool holds(std::uint64_t at, std::uint64_t count) const {
    return at >= offset && at <= end() && count <= end() - at;
  }
};

// A read names an absolute offset and a count and succeeds only when every
// byte lies inside the image, so a damaged offset or size in the image can
// never lead outside it.
class ImageSource {
 public:
  virtual ~ImageSource() = default;

  virtual std::uint64_t size() const = 0;
  // Reads exactly count bytes at offset; false when any lies outside the
  // image or the system refuses the read.
  virtual bool read(std::uint64_t offset, void* out, std::size_t count) = 0;

  // Little-endian numbers at offset, when the bytes are inside the image.
  std::optional<std::uint16_t> u16(std::uint64_t offset);
  std::optional<std::uint32_t> u32(std::uint64_t offset);
};

// An image held in memory (tests and the mutation test).
class MemorySource final : public ImageSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, void* out, std::size_t count) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace mendkit::pe
