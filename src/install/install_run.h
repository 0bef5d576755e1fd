// The install run: reads the payload from the patch executable and writes
// every file into the installation folder.
#pragma once

#include "install/install_request.h"

namespace mendkit {

class BufferedFileSource;
namespace platform {
class File;
class HeldFolder;
}  // namespace platform

// The run checks the versions once more, reads the payload, writes every
// file, tidies digital-download executables and records the new version and
// folder.
//
// Installs the payload of request.programPath. A run that fails writes no
// record; files it replaced stay replaced. A refusal of the file layer is
// raised as FileError and ends the run where it stands.
InstallResult install_patch(const InstallRequest& request);

// From the payload's start in file (read through source): reads the header,
// the file count and every record into a plan, checks it against the
// installation folder, extracts the files in order and runs the
// post-update processing.
// result.finalText stays empty on success, else holds the error text.
// root is the installation folder, held for the run. flushEachFile: each
// file is flushed on its own, and all are on disk when this returns (else
// the caller flushes the whole volume before the record).
void read_patch_data(BufferedFileSource& source, platform::File& file,
                     const InstallRequest& request, const platform::HeldFolder& root,
                     InstallResult& result, bool flushEachFile = true);

}  // namespace mendkit
