// Linux stand-ins for the Windows version API, reading the version resource
// from the PE file itself.
#include "platform/version_resource.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "pe/codepage.h"
#include "pe/language.h"
#include "pe/reader.h"
#include "pe/version_tree.h"
#include "platform/posix/pe_file_source.h"

// The block has the layout Windows gives it, so the answers are the same:
// the raw resource with its UTF-16 strings, "FE2X", then an area of the same
// size where text values are converted to the single-byte code page when they
// are queried. The thread locale comes from the locale environment
// (pe/language.h).
namespace mendkit::platform {

namespace {

constexpr char kConversionSignature[4] = {'F', 'E', '2', 'X'};

std::uint64_t block_size_for(std::uint64_t treeLength) { return 2 * treeLength + 4; }

std::optional<std::vector<std::uint8_t>> load_version_resource(const char* fileName) {
  if (fileName == nullptr) return std::nullopt;
  const auto source = PeFileSource::open(fileName);
  if (!source) return std::nullopt;
  const auto language = static_cast<std::uint16_t>(GetThreadLocale() & 0xFFFF);
  return pe::read_version_resource(*source, language);
}

}  // namespace

std::uint32_t GetFileVersionInfoSizeA(const char* fileName, std::uint32_t* handle) {
  if (handle != nullptr) *handle = 0;
  const auto resource = load_version_resource(fileName);
  if (!resource) return 0;
  return static_cast<std::uint32_t>(block_size_for(resource->size()));
}

// A block too small for the tree and its conversion area is refused, where
// Windows would fill what fits; queries can then trust the root's length.
bool GetFileVersionInfoA(const char* fileName, std::uint32_t /*handle*/, std::uint32_t length,
                         void* data) {
  if (data == nullptr) return false;
  const auto resource = load_version_resource(fileName);
  if (!resource) return false;
  const std::uint16_t treeLength = pe::version_tree_length(resource->data());
  if (length < block_size_for(treeLength)) return false;

  auto* block = static_cast<std::uint8_t*>(data);
  std::memcpy(block, resource->data(), treeLength);
  std::memcpy(block + treeLength, kConversionSignature, sizeof kConversionSignature);
  std::fill(block + treeLength + sizeof kConversionSignature, block + length, std::uint8_t{0});
  return true;
}

// The block must be one that GetFileVersionInfoA filled: its root gives the
// tree's length, and the conversion area follows the tree and "FE2X".
bool VerQueryValueA(void* block, const char* subBlock, void** buffer, std::uint32_t* length) {
  if (length != nullptr) *length = 0;
  if (block == nullptr || buffer == nullptr) return false;
  auto* bytes = static_cast<std::uint8_t*>(block);
  const std::uint16_t treeLength = pe::version_tree_length(bytes);
  const auto value =
      pe::find_tree_value({bytes, treeLength}, subBlock != nullptr ? subBlock : "");
  if (!value) return false;

  if (value->text) {
    // Converted at the same distance into the conversion area as the value
    // lies in the tree; one byte per unit fits, with room for a zero.
    std::uint8_t* converted = bytes + treeLength + sizeof kConversionSignature + value->offset;
    for (std::uint32_t i = 0; i < value->length; ++i) {
      const std::uint8_t* unit = bytes + value->offset + 2 * i;
      converted[i] = pe::to_code_page(static_cast<char16_t>(unit[0] | unit[1] << 8));
    }
    if (value->offset + value->length < treeLength) converted[value->length] = 0;
    *buffer = converted;
  } else {
    *buffer = bytes + value->offset;
  }
  if (length != nullptr) *length = value->length;
  return true;
}

std::uint32_t GetThreadLocale() {
  return pe::language_for_locale(pe::locale_name_from_environment());
}

}  // namespace mendkit::platform
