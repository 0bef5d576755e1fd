// Version information of executable files: CVersionInfo and ReadExeProductVersion.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/version_resource.h"

namespace mendkit {

struct DialogState;

// Loads the version resource of a file and answers queries against its
// translation tables; ReadExeProductVersion below turns an executable's
// "ProductVersion" into the dotted text that the version rules parse with
// "%d.%d.%d".
class CVersionInfo {
 public:
  // Loads the version resource of fileName; valid() tells whether it worked.
  explicit CVersionInfo(std::string fileName);
  virtual ~CVersionInfo() = default;
  CVersionInfo(const CVersionInfo&) = delete;
  CVersionInfo& operator=(const CVersionInfo&) = delete;

  // Finds a sub-block such as "\" or "\VarFileInfo\Translation"; false when
  // the object is not valid or the block has no such sub-block. data points
  // into the object's block and stays good while the object lives.
  bool QueryBlock(const std::string& subBlock, const std::uint8_t*& data,
                  std::uint32_t& length) const;

  // The text of the value name under prefix (such as
  // "\StringFileInfo\040904B0\"), or under the default translation when
  // prefix is empty; empty when there is no such value, and when the prefix
  // is empty and the resource lists no translation.
  std::string GetString(const std::string& name, const std::string& prefix = {}) const;

  const std::string& fileName() const { return fileName_; }
  bool valid() const { return valid_; }
  const std::uint8_t* versionData() const { return versionData_.get(); }
  const platform::FixedFileInfo& fixedInfo() const { return fixedInfo_; }
  const std::vector<std::string>& translations() const { return translations_; }
  std::int32_t defaultTranslation() const { return defaultTranslation_; }

 private:
  void read_translations();

  std::string fileName_;
  bool valid_ = false;
  // The block as GetFileVersionInfoA filled it. Text queries write their
  // single-byte copy into the block's spare half, which is why a const
  // query may pass it on as writable: that area is no part of what the
  // object tells.
  std::unique_ptr<std::uint8_t[]> versionData_;
  std::uint32_t versionSize_ = 0;
  platform::FixedFileInfo fixedInfo_{};
  std::vector<std::string> translations_;
  std::int32_t defaultTranslation_ = 0;
};

// The dotted product version of folder + separator + executable: an empty
// folder or executable name is replaced by state.patchFolder or
// state.patchExecutable; empty when either is still empty; "9.0.0" when the
// file has no readable version resource. Commas become dots, and when there
// were three or more the part from the last one on is dropped ("9, 0, 4, 0"
// gives 9.0.4); then spaces are removed.
std::string ReadExeProductVersion(const DialogState& state, std::string folder,
                                  std::string executable);

// The comma and space rules of ReadExeProductVersion on their own.
std::string normalise_product_version(std::string text);

}  // namespace mendkit
