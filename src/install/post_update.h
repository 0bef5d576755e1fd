// After a complete update: keep only the executable that belongs to this
// installation's digital-download partner. Other partners' executables
// (the application's title, "_", a partner name, ".exe") are deleted, and a
// partner's own executable takes the application executable's place.
#pragma once

namespace mendkit {

struct ApplicationSettings;
struct DialogState;
class Reporter;

// Reports only to the debugger log; delete and rename failures are logged
// with their errno value and the processing goes on. Clearing a file's
// attributes can raise FileError, which ends the install run.
void Process_Post_Update_Requirements(const DialogState& state,
                                      const ApplicationSettings& settings, Reporter& reporter);

}  // namespace mendkit
