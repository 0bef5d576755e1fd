// After a complete update: keep only the executable that belongs to this
// installation's digital-download partner.
#pragma once

namespace mendkit {

struct InstallRequest;
namespace platform {
class HeldFolder;
}

// Other partners' executables (the application's title, "_", a partner name,
// ".exe") are deleted, and a partner's own executable takes the application
// executable's place.
//
// Works in folder, the held installation folder, by name (no link is
// followed), for request.digitalPartner, and reports
// only to the debugger log; delete and rename failures are logged with the
// errno value the C runtime gives them, and the processing goes on. Clearing
// a file's attributes can raise FileError, which ends the install run.
void Process_Post_Update_Requirements(const InstallRequest& request,
                                      const platform::HeldFolder& folder);

}  // namespace mendkit
