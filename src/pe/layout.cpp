// Reading the PE headers: the resource data directory and the sections.
#include "pe/layout.h"

#include <algorithm>

namespace mendkit::pe {

namespace {

constexpr std::uint16_t kDosMagic = 0x5A4D;          // "MZ"
constexpr std::uint32_t kPeSignature = 0x00004550;   // "PE\0\0"
constexpr std::uint16_t kPe32Magic = 0x010B;
constexpr std::uint16_t kPe32PlusMagic = 0x020B;
constexpr std::uint64_t kNewHeaderPointer = 0x3C;     // e_lfanew in the DOS header
// The COFF file header that follows the signature is 20 bytes, and each section header is 40.
constexpr std::uint64_t kFileHeaderSize = 20;
constexpr std::uint64_t kSectionHeaderSize = 40;
// Each data directory entry is 8 bytes, an RVA and a size, so entry 2 starts 16 bytes in.
constexpr std::uint32_t kResourceDirectoryIndex = 2;
// The Windows loader refuses images with more sections than this.
constexpr std::uint16_t kMaxSections = 96;

// These are offsets from the start of the optional header; PE32+ has them 16 bytes later than
// PE32.
struct OptionalHeaderShape {
  std::uint64_t directoryCountAt;  // NumberOfRvaAndSizes
  std::uint64_t directoriesAt;     // DataDirectory[0]
};

std::optional<OptionalHeaderShape> shape_of(std::uint16_t magic) {
  if (magic == kPe32Magic) return OptionalHeaderShape{92, 96};
  if (magic == kPe32PlusMagic) return OptionalHeaderShape{108, 112};
  return std::nullopt;
}

// Reads the resource entry of the data directory into layout.
bool read_resource_directory_entry(ImageSource& source, std::uint64_t optionalHeader,
                                   std::uint16_t optionalHeaderSize, ImageLayout& layout) {
  const auto magic = source.u16(optionalHeader);
  const auto shape = magic ? shape_of(*magic) : std::nullopt;
  if (!shape) return false;
  layout.pe32Plus = *magic == kPe32PlusMagic;
  const auto count = source.u32(optionalHeader + shape->directoryCountAt);
  // The count field must itself lie inside the declared optional header, or the headers are
  // treated as damaged.
  if (!count || shape->directoryCountAt + 4 > optionalHeaderSize) return false;
  // For PE32 the entry is at 96 + 16 = 112, and for PE32+ at 112 + 16 = 128.
  const std::uint64_t entryAt = shape->directoriesAt + 8 * kResourceDirectoryIndex;
  // With too few directories, or an entry past the optional header, the image counts as having no
  // resources, and resourceRva stays 0.
  if (*count <= kResourceDirectoryIndex || entryAt + 8 > optionalHeaderSize) return true;
  const auto rva = source.u32(optionalHeader + entryAt);
  const auto size = source.u32(optionalHeader + entryAt + 4);
  if (!rva || !size) return false;
  layout.resourceRva = *rva;
  layout.resourceSize = *size;
  return true;
}

bool read_sections(ImageSource& source, std::uint64_t table, std::uint16_t count,
                   ImageLayout& layout) {
  // A count above 96 is refused before any section is read.
  if (count > kMaxSections) return false;
  for (std::uint16_t i = 0; i < count; ++i) {
    // The fields at 12, 16 and 20 of each 40-byte header are the virtual address, the stored size
    // and the file offset; one read outside the image fails the whole table.
    const std::uint64_t at = table + i * kSectionHeaderSize;
    const auto virtualAddress = source.u32(at + 12);
    const auto rawSize = source.u32(at + 16);
    const auto rawOffset = source.u32(at + 20);
    if (!virtualAddress || !rawSize || !rawOffset) return false;
    layout.sections.push_back({*virtualAddress, *rawSize, *rawOffset});
  }
  return true;
}

const Section* section_holding(const ImageLayout& layout, std::uint32_t rva) {
  for (const Section& section : layout.sections) {
    // A section holds rva only within its stored bytes. The sum is widened so a section near 2^32
    // does not wrap, and the first match in table order wins.
    if (rva >= section.virtualAddress &&
        std::uint64_t{rva} < std::uint64_t{section.virtualAddress} + section.rawSize) {
      return &section;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<ImageLayout> read_image_layout(ImageSource& source) {
  // A failed read gives nullopt, which compares unequal to the magic, so a file too short for it
  // fails here as well.
  if (source.u16(0) != kDosMagic) return std::nullopt;
  const auto peHeader = source.u32(kNewHeaderPointer);
  if (!peHeader || source.u32(*peHeader) != kPeSignature) return std::nullopt;
  // The section count sits at +2 of the file header, and the optional header's size at +16.
  const std::uint64_t fileHeader = std::uint64_t{*peHeader} + 4;
  const auto sectionCount = source.u16(fileHeader + 2);
  const auto optionalHeaderSize = source.u16(fileHeader + 16);
  if (!sectionCount || !optionalHeaderSize) return std::nullopt;

  ImageLayout layout;
  const std::uint64_t optionalHeader = fileHeader + kFileHeaderSize;
  // The section table starts right after the optional header, at the size the file header
  // declares.
  if (!read_resource_directory_entry(source, optionalHeader, *optionalHeaderSize, layout) ||
      !read_sections(source, optionalHeader + *optionalHeaderSize, *sectionCount, layout)) {
    return std::nullopt;
  }
  return layout;
}

std::optional<Extent> section_rest_at(const ImageLayout& layout, std::uint32_t rva,
                                      std::uint64_t fileSize) {
  const Section* section = section_holding(layout, rva);
  if (section == nullptr) return std::nullopt;
  // A section at VA 0x2000 with 0x1000 stored bytes at 0x600, rva 0x2100 and a 0x1400-byte file
  // give offset 0x700 and end 0x1400 (cut from 0x1600), so the extent is 0x700 with size 0xD00.
  const std::uint64_t offset = std::uint64_t{section->rawOffset} + (rva - section->virtualAddress);
  const std::uint64_t end =
      std::min(std::uint64_t{section->rawOffset} + section->rawSize, fileSize);
  // An rva whose bytes lie past the file's end, where the section's stored data is cut, gives
  // nothing.
  if (offset >= end) return std::nullopt;
  return Extent{offset, end - offset};
}

std::optional<Extent> file_extent_of(const ImageLayout& layout, std::uint32_t rva,
                                     std::uint32_t count, std::uint64_t fileSize) {
  const auto rest = section_rest_at(layout, rva, fileSize);
  // count must fit in what remains of that one section, so bytes running on into the next section
  // are refused.
  if (!rest || count > rest->size) return std::nullopt;
  return Extent{rest->offset, count};
}

}  // namespace mendkit::pe
