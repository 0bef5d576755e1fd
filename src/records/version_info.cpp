// Loading a file's version resource and answering queries against its
// translation tables.
#include "records/version_info.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/application_settings.h"
#include "core/dialog_state.h"
#include "platform/path_separator.h"

namespace mendkit {

namespace {

constexpr const char* kRootBlock = "\\";
constexpr const char* kTranslationBlock = "\\VarFileInfo\\Translation";
constexpr std::uint32_t kTranslationEntrySize = 4;  // language, then code page

// Assembles the low byte first, so bytes 0x09 then 0x04 give 0x0409 whatever the host's byte
// order.
std::uint16_t little_endian_16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// Four uppercase hex digits each: language 0x0409 and code page 0x04B0 give
// "\StringFileInfo\040904B0\", which takes 25 characters and a zero, well inside the buffer.
std::string translation_prefix(std::uint16_t language, std::uint16_t codePage) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04X%04X\\", language, codePage);
  return prefix;
}

}  // namespace

CVersionInfo::CVersionInfo(std::string fileName) : fileName_(std::move(fileName)) {
  std::uint32_t handle = 0;
  const std::uint32_t size = platform::GetFileVersionInfoSizeA(fileName_.c_str(), &handle);
  if (size == 0) return;
  versionData_ = std::make_unique<std::uint8_t[]>(size);  // zero-filled
  versionSize_ = size;
  // valid_ is set only after the block is filled, because QueryBlock refuses to look inside an
  // object that is not valid.
  if (!platform::GetFileVersionInfoA(fileName_.c_str(), 0, size, versionData_.get())) return;
  valid_ = true;

  const std::uint8_t* root = nullptr;
  std::uint32_t rootLength = 0;
  // The fixed info is copied only when the root block is exactly its size; otherwise fixedInfo_
  // stays zeroed.
  if (QueryBlock(kRootBlock, root, rootLength) && rootLength == sizeof fixedInfo_) {
    std::memcpy(&fixedInfo_, root, sizeof fixedInfo_);
  }
  read_translations();
}

void CVersionInfo::read_translations() {
  const std::uint8_t* table = nullptr;
  std::uint32_t length = 0;
  // The loop reads whole four-byte entries only, so a length of 10 gives two entries and ignores
  // the last two bytes.
  if (!QueryBlock(kTranslationBlock, table, length) || length < 2) return;
  // Only the low 16 bits of the thread locale, its language, are compared; the code page plays no
  // part in choosing.
  const auto threadLanguage = static_cast<std::uint16_t>(platform::GetThreadLocale() & 0xFFFF);
  for (std::uint32_t at = 0; at + kTranslationEntrySize <= length; at += kTranslationEntrySize) {
    const std::uint16_t language = little_endian_16(table + at);
    const std::uint16_t codePage = little_endian_16(table + at + 2);
    translations_.push_back(translation_prefix(language, codePage));
    // When several entries match, the last one wins; when none does, defaultTranslation_ stays 0,
    // the first entry.
    if (language == threadLanguage) {
      defaultTranslation_ = static_cast<std::int32_t>(translations_.size() - 1);
    }
  }
}

bool CVersionInfo::QueryBlock(const std::string& subBlock, const std::uint8_t*& data,
                              std::uint32_t& length) const {
  // Outputs are cleared first, so every failure leaves data null and length zero.
  data = nullptr;
  length = 0;
  if (!valid_) return false;
  void* found = nullptr;
  if (!platform::VerQueryValueA(versionData_.get(), subBlock.c_str(), &found, &length)) {
    return false;
  }
  data = static_cast<const std::uint8_t*>(found);
  return true;
}

std::string CVersionInfo::GetString(const std::string& name, const std::string& prefix) const {
  std::string path;
  if (!prefix.empty()) {
    path = prefix + name;
  } else if (static_cast<std::size_t>(defaultTranslation_) < translations_.size()) {
    path = translations_[static_cast<std::size_t>(defaultTranslation_)] + name;
  } else {
    return {};  // no translation to read through
  }
  const std::uint8_t* text = nullptr;
  std::uint32_t length = 0;
  if (!QueryBlock(path, text, length) || text == nullptr) return {};
  // The text ends at its first zero, and never past the end of the block, in
  // case the resource stored it without one. (The length the query gives is
  // no bound: Windows counts characters, which in a double-byte code page
  // are fewer than the bytes.)
  const auto blockBegin = reinterpret_cast<std::uintptr_t>(versionData_.get());
  const auto at = reinterpret_cast<std::uintptr_t>(text);
  // A pointer outside the object's own block is refused, so the scan below cannot read beyond it.
  if (at < blockBegin || at >= blockBegin + versionSize_) return {};
  // room is the count of bytes from the text to the block's end; when none of them is zero, all of
  // them are returned.
  const std::size_t room = blockBegin + versionSize_ - at;
  const auto* end = static_cast<const std::uint8_t*>(std::memchr(text, 0, room));
  return std::string(reinterpret_cast<const char*>(text),
                     end != nullptr ? static_cast<std::size_t>(end - text) : room);
}

std::string normalise_product_version(std::string text) {
  std::size_t replaced = 0;
  std::size_t lastComma = std::string::npos;
  for (std::size_t at = text.find(','); at != std::string::npos; at = text.find(',', at + 1)) {
    text[at] = '.';
    ++replaced;
    lastComma = at;
  }
  // lastComma still indexes the right place because each replacement keeps the length; "1, 2" has
  // one comma and so keeps both parts, giving "1.2".
  if (replaced >= 3) text.erase(lastComma);
  std::erase(text, ' ');
  return text;
}

std::string ReadExeProductVersion(const DialogState& state, std::string folder,
                                  std::string executable) {
  if (folder.empty()) folder = state.patchFolder;
  if (executable.empty()) executable = state.patchExecutable;
  if (folder.empty() || executable.empty()) return {};

  const CVersionInfo info(folder + platform::kPathSeparator + executable);
  // An unreadable resource gives kFallbackVersion, whereas a readable one lacking ProductVersion
  // gives empty text.
  if (!info.valid()) return kFallbackVersion;
  // The empty prefix makes GetString read through the default translation: the one matching the
  // thread's language, else the first listed.
  return normalise_product_version(info.GetString("ProductVersion", ""));
}

}  // namespace mendkit
