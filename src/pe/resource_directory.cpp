// The three-level walk of the resource directory to the version resource.
#include "pe/resource_directory.h"

#include <algorithm>
#include <vector>

namespace mendkit::pe {

namespace {

constexpr std::uint64_t kDirectoryHeaderSize = 16;
constexpr std::uint64_t kEntrySize = 8;
constexpr std::uint64_t kDataEntrySize = 16;
constexpr std::uint32_t kHighBit = 0x80000000;
constexpr std::uint16_t kNeutralLanguage = 0x0000;
constexpr std::uint16_t kUsEnglish = 0x0409;
constexpr std::uint16_t kPrimaryLanguageMask = 0x03FF;

struct Entry {
  std::uint32_t name;    // an identifier, or with the high bit a name's offset
  std::uint32_t target;  // with the high bit a table's offset, else a data entry's
};

struct DataPlace {
  std::uint32_t rva;
  std::uint32_t size;
};

std::uint32_t little_endian_32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool is_table(const Entry& entry) { return (entry.target & kHighBit) != 0; }
std::uint32_t target_offset(const Entry& entry) { return entry.target & ~kHighBit; }

// The resource section as the directory sees it: offsets in the directory
// count from its start, and nothing may lie past the section's stored bytes.
class Directory {
 public:
  Directory(ImageSource& source, Extent section) : source_(source), section_(section) {}

  // Calls visit(entry, byIdentifier) for the entries of the table at offset,
  // named ones first, until it returns true. A table whose header lies
  // outside the section has no entries; a list that runs past the end of
  // the section is cut there.
  template <typename Visit>
  void visit_entries(std::uint32_t offset, Visit&& visit) {
    const std::uint64_t at = section_.offset + offset;
    if (!section_.holds(at, kDirectoryHeaderSize)) return;
    const auto named = source_.u16(at + 12);
    const auto identified = source_.u16(at + 14);
    if (!named || !identified) return;
    const std::uint64_t first = at + kDirectoryHeaderSize;
    const std::uint64_t room = section_.end() - first;
    const std::size_t count = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::uint64_t{*named} + *identified, room / kEntrySize));
    std::vector<std::uint8_t> table(count * kEntrySize);
    if (!source_.read(first, table.data(), table.size())) return;
    for (std::size_t i = 0; i < count; ++i) {
      const Entry entry{little_endian_32(&table[i * kEntrySize]),
                        little_endian_32(&table[i * kEntrySize + 4])};
      if (visit(entry, i >= *named)) return;
    }
  }

  // The first entry with identifier id that leads to a table (or to data).
  std::optional<Entry> find(std::uint32_t tableOffset, std::uint16_t id, bool wantTable) {
    std::optional<Entry> found;
    visit_entries(tableOffset, [&](const Entry& entry, bool byIdentifier) {
      if (byIdentifier && entry.name == id && is_table(entry) == wantTable) found = entry;
      return found.has_value();
    });
    return found;
  }

  std::optional<Entry> first_data(std::uint32_t tableOffset) {
    std::optional<Entry> found;
    visit_entries(tableOffset, [&](const Entry& entry, bool) {
      if (!is_table(entry)) found = entry;
      return found.has_value();
    });
    return found;
  }

  // The RVA and size of the bytes a data entry describes.
  std::optional<DataPlace> data(const Entry& entry) {
    const std::uint64_t at = section_.offset + target_offset(entry);
    if (!section_.holds(at, kDataEntrySize)) return std::nullopt;
    const auto rva = source_.u32(at);
    const auto size = source_.u32(at + 4);
    if (!rva || !size) return std::nullopt;
    return DataPlace{*rva, *size};
  }

 private:
  ImageSource& source_;
  Extent section_;
};

std::optional<Entry> choose_language(Directory& directory, std::uint32_t tableOffset,
                                     std::uint16_t language) {
  const std::uint16_t preferred[] = {kNeutralLanguage, language,
                                     static_cast<std::uint16_t>(language & kPrimaryLanguageMask),
                                     kUsEnglish};
  for (const std::uint16_t candidate : preferred) {
    if (auto entry = directory.find(tableOffset, candidate, false)) return entry;
  }
  return directory.first_data(tableOffset);
}

}  // namespace

std::optional<Extent> find_version_resource(ImageSource& source, const ImageLayout& layout,
                                            std::uint16_t language) {
  if (layout.resourceRva == 0) return std::nullopt;
  const auto section = section_rest_at(layout, layout.resourceRva, source.size());
  if (!section) return std::nullopt;
  Directory directory(source, *section);

  const auto type = directory.find(0, kVersionResourceType, true);
  if (!type) return std::nullopt;
  const auto name = directory.find(target_offset(*type), kVersionResourceName, true);
  if (!name) return std::nullopt;
  const auto data = choose_language(directory, target_offset(*name), language);
  if (!data) return std::nullopt;
  const auto place = directory.data(*data);
  if (!place) return std::nullopt;
  return file_extent_of(layout, place->rva, place->size, source.size());
}

}  // namespace mendkit::pe
