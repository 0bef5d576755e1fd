// Post-update processing: other partners' executables go, and a partner's
// own executable takes the application executable's place.
#include "install/post_update.h"

#include <vector>

#include "core/reporter.h"
#include "core/text_case.h"
#include "install/crt_errno.h"
#include "install/file_path.h"
#include "install/install_request.h"
#include "platform/held_folder.h"

namespace mendkit {

namespace {

// Works on a copy, so the folder passed in is left unchanged.
CFilePath joined(const CFilePath& folder, const std::string& name) {
  CFilePath path = folder;
  path.Append(name);
  return path;
}

struct PartnerNames {
  CFilePath folder;
  std::string prefix;           // application title + "_"
  std::string partnerTitle;     // the digital-download title
  std::string partnerExe;       // the digital-download executable
  CFilePath searchPattern;
  CFilePath applicationPath;
  CFilePath partnerPath;
};

// For example, a title "Game" and partner "X" give prefix "Game_", partnerTitle "Game_X" and
// partnerExe "Game_X.exe". With no partner, partnerExe is the title plus ".exe".
PartnerNames partner_names(const InstallRequest& request) {
  const std::string& applicationExe = request.settings.applicationExe;
  PartnerNames names;
  names.folder = CFilePath(request.installationFolder);
  const std::string title = CFilePath(applicationExe).GetTitle();
  names.prefix = title + "_";
  names.partnerTitle =
      request.digitalPartner.empty() ? title : names.prefix + request.digitalPartner;
  names.partnerExe = names.partnerTitle + ".exe";
  // The pattern is only written to the log; the folder is listed through HeldFolder::list.
  names.searchPattern = joined(names.folder, "*");
  names.applicationPath = joined(names.folder, CFilePath(applicationExe));
  names.partnerPath = joined(names.folder, names.partnerExe);
  return names;
}

// A failed delete or rename, with the errno the C runtime would give it.
void log_failure(Reporter& reporter, platform::ErrorCode code) {
  // Success logs nothing, so callers can pass every result through.
  if (code == platform::error::kSuccess) return;
  reporter.debug_log("        Failed with error code: " + std::to_string(crt_errno_for(code)));
}

// Stage 1: every executable whose title begins with the partner prefix and
// is not this installation's own is another partner's, and goes.
void remove_other_partners(const PartnerNames& names, const platform::HeldFolder& folder,
                           const std::vector<platform::DirectoryEntry>& entries,
                           Reporter& reporter) {
  for (const auto& entry : entries) {
    const CFilePath name(entry.name);
    reporter.debug_log("    File: " + name.str());
    // The extension is compared ignoring case, so "EXE" counts as well.
    if (!same_text_ignoring_case(name.GetExtension(), "exe")) {
      reporter.debug_log("        Ignored: Not an executable");
      continue;
    }
    const std::string title = name.GetTitle();
    reporter.debug_log("        this_name: " + title + "\n        app_exe_full: " + names.partnerExe +
                       "\n        app_exe_name_only: " + names.partnerTitle);
    // The prefix test is case-sensitive while the own-executable test ignores case. With no
    // partner, partnerExe carries no "_" suffix, so every prefixed executable goes.
    if (title.compare(0, names.prefix.size(), names.prefix) != 0 ||
        same_text_ignoring_case(name.str(), names.partnerExe)) {
      reporter.debug_log("        Ignored: Not a match.");
      continue;
    }
    const CFilePath path = joined(names.folder, name);
    reporter.debug_log("        Removing (Not matching DD exe):\n            " + path.str());
    // Attributes are cleared first so that a read-only file can be deleted. A failed delete is
    // only logged, and the loop moves on to the next entry.
    folder.clear_attributes(entry.name);
    log_failure(reporter, folder.delete_file(entry.name));
  }
}

// Stage 2: the partner's executable replaces the application executable in
// one rename, so a failure leaves the old one in place.
void put_partner_executable_in_place(const PartnerNames& names, const platform::HeldFolder& folder,
                                     const std::string& applicationExe, Reporter& reporter) {
  reporter.debug_log("\n\nProcessing digital download executables.");
  // Nothing happens unless the partner's executable exists. The application executable is not
  // deleted: its attributes are cleared so that the rename can replace it.
  if (folder.kind_of(names.partnerExe) != platform::EntryKind::none) {
    if (folder.kind_of(applicationExe) != platform::EntryKind::none) {
      folder.clear_attributes(applicationExe);
      reporter.debug_log("    Removing (prior to renaming):\n        " +
                         names.applicationPath.str());
    }
    reporter.debug_log("    Renaming:\n        " + names.partnerPath.str() + "\n    to:\n        " +
                       names.applicationPath.str());
    // A failed rename is only logged; the old application executable then stays where it was.
    log_failure(reporter, folder.rename(names.partnerExe, applicationExe));
  }
  reporter.debug_log("Finished processing digital download executables.\n\n");
}

}  // namespace

void Process_Post_Update_Requirements(const InstallRequest& request,
                                      const platform::HeldFolder& folder) {
  Reporter& reporter = request.reporter;
  const PartnerNames names = partner_names(request);
  std::vector<platform::DirectoryEntry> entries;
  // The folder is listed before anything is logged. A failed listing skips stage 1 only, and stage
  // 2 still runs.
  const bool listed = folder.list(entries) == platform::error::kSuccess;
  reporter.debug_log("\n\nProcess_Post_Update_Requirements(): Starting.");
  reporter.debug_log("    Digital download partner is: " + request.digitalPartner +
                     "\n    Looking through files in: " + names.searchPattern.str());
  if (listed) remove_other_partners(names, folder, entries, reporter);
  // When the partner's name is the application's own name, ignoring case (as with no partner),
  // stage 2 is skipped rather than renaming a file onto itself.
  if (!same_text_ignoring_case(names.partnerExe, request.settings.applicationExe)) {
    put_partner_executable_in_place(names, folder, request.settings.applicationExe, reporter);
  }
  reporter.debug_log("Process_Post_Update_Requirements(): Finished.\n\n");
}

}  // namespace mendkit
