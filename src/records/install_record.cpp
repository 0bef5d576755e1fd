// Reading and writing the installation record's values, reporting registry
// failures.
#include "records/install_record.h"

#include <array>
#include <utility>

#include "core/application_settings.h"
#include "core/dialog_state.h"
#include "core/reporting.h"
#include "records/registry.h"

namespace mendkit {

namespace {

struct RecordValue {
  bool connected = false;  // the registry could be reached
  bool read = false;       // the key opened and the value read
  std::string text;
};

void report_failure(Reporter& reporter, const std::string& message, const CRegistry& registry) {
  report_system_error(reporter, message,
                      static_cast<platform::ErrorCode>(registry.GetLastErrorCode()));
}

// What the readers share: connect (a failure is shown and ends the read),
// open the record and read one of its values (a failure there is silent).
RecordValue read_record_value(const char* valueName, const std::string& failureMessage,
                              const ApplicationSettings& settings, Reporter& reporter) {
  RecordValue value;
  CRegistry registry;
  if (!registry.Connect(platform::kHkeyLocalMachine, nullptr)) {
    report_failure(reporter, failureMessage, registry);
    return value;
  }
  value.connected = true;
  const std::string path = InstallKeyPath(settings);
  value.read = registry.OpenKey(path.c_str(), kInstallRecordAccess) &&
               registry.GetStringValue(valueName, value.text);
  return value;
}

// What the writers share: connect, create the record or else open it, and
// write one value. Every failure is shown with the writer's message and the
// code of the step that failed.
bool write_record_value(const char* valueName, const std::string& text,
                        const std::string& failureMessage, const ApplicationSettings& settings,
                        Reporter& reporter) {
  CRegistry registry;
  if (!registry.Connect(platform::kHkeyLocalMachine, nullptr)) {
    report_failure(reporter, failureMessage, registry);
    return false;
  }
  const std::string path = InstallKeyPath(settings);
  if (!registry.CreateKey(path.c_str(), "", platform::kRegOptionNonVolatile, kInstallRecordAccess,
                          nullptr, nullptr) &&
      !registry.OpenKey(path.c_str(), kInstallRecordAccess)) {
    report_failure(reporter, failureMessage, registry);
    return false;
  }
  if (!registry.SetStringValue(valueName, text)) {
    report_failure(reporter, failureMessage, registry);
    return false;
  }
  return true;
}

}  // namespace

std::string InstallKeyPath(const ApplicationSettings& settings) {
  return std::string(kInstallKeyPath) + "\\" + settings.applicationShortName;
}

std::string ReadInstallPartner(const ApplicationSettings& settings, Reporter& reporter) {
  const std::string message =
      "Unable to read current " + settings.applicationLongName + " installation data.";
  return read_record_value(kPartnerValueName, message, settings, reporter).text;
}

std::string ReadInstalledVersion(const DialogState& state, const ApplicationSettings& settings,
                                 Reporter& reporter, const ProductVersionReader& productVersion) {
  const std::string message =
      "Unable to read current " + settings.applicationLongName + " installation folder.";
  RecordValue record = read_record_value(kVersionValueName, message, settings, reporter);
  if (!record.connected) return {};
  if (record.read) return cut_version_suffix(std::move(record.text));
  if (!productVersion) return {};
  return cut_version_suffix(productVersion(state.installationFolder, state.installedExecutable));
}

bool WriteInstallVersion(std::string version, const ApplicationSettings& settings,
                         Reporter& reporter) {
  return write_record_value(kVersionValueName, version, "Unable to set install version information",
                     settings, reporter);
}

bool WriteInstallFolder(std::string folder, const ApplicationSettings& settings,
                        Reporter& reporter) {
  return write_record_value(kPathValueName, folder, "Unable to set install folder information",
                     settings, reporter);
}

std::string cut_version_suffix(std::string version) {
  // Only the first marker found in this order counts.
  static constexpr std::array<const char*, 4> kMarkers = {"f", "b", "a", "rc"};
  for (const char* marker : kMarkers) {
    const std::size_t found = version.find(marker);
    if (found != std::string::npos) {
      version.erase(found);
      break;
    }
  }
  return version;
}

}  // namespace mendkit
