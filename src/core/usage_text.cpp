// The tables the usage text is made of, and its layout. The README's option
// and exit-code tables repeat these rows word for word; a test compares them.
#include "core/usage_text.h"

#include <algorithm>
#include <string_view>

#include "core/exit_codes.h"

namespace mendkit {

namespace {

// Both columns are views of string literals, which keeps each table constexpr and free of
// allocation.
struct Row {
  std::string_view left;  // an option with its argument, a code, a variable
  std::string_view meaning;
};

// Every option the program reads, in the order the usage text lists them.
constexpr Row kOptions[] = {
    {"-pack_patch_data", "start as a packer and build a patch at once, unattended"},
    {"-patch_folder FOLDER", "the folder whose files go into the patch (needed to pack)"},
    {"-patch_executable NAME", "the application's executable in that folder (needed to pack)"},
    {"-patcher_name PATH",
     "where to write the patch executable (default: the program's own name with the version, "
     "beside it)"},
    {"-application_patch_version V", "the update's version (default 9.0.0)"},
    {"-application_long_name NAME", "the application's long name (default \"Tarnwick 2009\")"},
    {"-application_short_name NAME", "the application's short name (default \"TK2009\")"},
    {"-application_exe NAME", "the application's executable (default \"tk.exe\")"},
    {"-minimum_major_version N", "lowest installed major version to patch (default 9)"},
    {"-install_patch_data",
     "unattended install: press Update at once (when allowed) and end with an exit code (below)"},
    {"-install_folder FOLDER",
     "install into FOLDER (it must hold the application executable) instead of the recorded or "
     "default folder"},
    {"-log FILE",
     "also append every debugger-log record to FILE, one time-stamped line each (default: no "
     "log file)"},
    {"-patch_base FILE",
     "packer: copy and stamp FILE (for example the 32-bit release program) instead of the "
     "packer's own program"},
    {"-block_pause_ms N",
     "the packer's pause after each 10000-byte block, 0 to 1000 ms (default 1; 0 packs at full "
     "speed)"},
    {"-compress_level N",
     "the packer's zstd level, 0 to 22 (default 0: none, the payload of every earlier packer); "
     "19 for releases; 1-9 pack quickly and the installer needs 8 MiB for its window, 10-22 "
     "pack slowly (19: about a minute per 100 MB) and the installer needs 128 MiB; any other "
     "value ends the pack and writes nothing"},
    {"-delta_from FOLDER",
     "packer: the folder of the version being patched; files identical to it are left out, "
     "changed ones are carried as deltas against it where that is smaller (needs -compress_level "
     "1 to 22)"},
    {"-help", "show the usage text and end (--help and /? too); it wins over every other option"},
};

// The codes of an unattended install; the text's codes come from the enum,
// so a renumbering cannot leave the text behind.
struct CodeRow {
  int code;
  std::string_view meaning;
};
// The rows are printed in this order, not in numeric order, so 19 stands between 13 and 14. The
// pack's code 1 is left out because the unattended pack gets its own sentence in usage_text.
constexpr CodeRow kInstallExitCodes[] = {
    {exit_code::kDone,
     "the run ended with \"Completed - ...\" and both record values were written"},
    {exit_code::kVersionRefused, "the version rules refused (including a corrupt version)"},
    {exit_code::kNoInstallation, "no installation folder was found, or it does not exist"},
    {exit_code::kApplicationRunning, "the application is running"},
    {exit_code::kPayloadDamaged,
     "the payload is unreadable or damaged (offset, own file, header, count, records, a refused "
     "name)"},
    {exit_code::kBaseDiffers,
     "a file the patch carries as a delta is missing from the installation or differs from the "
     "version the patch was made for (nothing was written)"},
    {exit_code::kTargetRefused,
     "a target could not be created or replaced, or a folder on the way to one is a link or "
     "junction"},
    {exit_code::kFileError, "a file error ended the run"},
    {exit_code::kRecordNotWritten,
     "the files were installed but a record value could not be written"},
    {exit_code::kNotAPatch,
     "-install_patch_data was given to a program that is not a patch executable"},
    {exit_code::kNotEnoughSpace, "the installation's volume has no room for the update"},
    {exit_code::kNoDialog,
     "a start without -install_patch_data or -pack_patch_data could not show its dialog (no "
     "display or desktop)"},
};

// What relocates the Linux stand-ins for the Windows services.
constexpr Row kEnvironment[] = {
    {"MENDKIT_REGISTRY_DIR", "the registry store (default /var/lib/mendkit/registry)"},
    {"MENDKIT_PROGRAM_FILES", "the Program Files folder (default /opt)"},
    {"MENDKIT_DEBUG_SOCKET",
     "a Unix datagram socket that receives the debugger log, one record a datagram (default: "
     "none, the log is dropped)"},
    {"LC_ALL, LC_MESSAGES, LANG",
     "the first one set gives the language of the version texts read from executables"},
};

// Rows as two columns: the left ones padded to the widest, two blanks apart.
template <std::size_t N>
std::string columns(const Row (&rows)[N]) {
  // Each table is padded to its own widest left text. For kOptions that is 28 characters
  // ("-application_patch_version V"), so every meaning starts 32 characters in: two leading
  // blanks, 28, then two more.
  std::size_t width = 0;
  for (const Row& row : rows) width = std::max(width, row.left.size());
  std::string text;
  for (const Row& row : rows) {
    // The pad is the width minus the text's own length plus two. For "-help" (5 characters) that
    // is 25 blanks, which lines its meaning up with the others.
    text.append("  ").append(row.left).append(width - row.left.size() + 2, ' ');
    text.append(row.meaning).append("\n");
  }
  return text;
}

std::string code_columns() {
  std::string text;
  for (const CodeRow& row : kInstallExitCodes) {
    const std::string code = std::to_string(row.code);
    // The code is right-aligned in four characters: 0 gets three blanks and 13 gets two. Two
    // blanks then separate it from the meaning.
    text.append(4 - code.size(), ' ').append(code).append("  ").append(row.meaning).append("\n");
  }
  return text;
}

}  // namespace

// This searches only kInstallExitCodes. So 20 is found, but kPackFailed (1) gives an empty string
// even though the enum defines it.
std::string exit_code_meaning(int code) {
  for (const CodeRow& row : kInstallExitCodes) {
    if (row.code == code) return std::string(row.meaning);
  }
  return {};
}

std::string usage_text(const std::string& programFileName, bool withEnvironment) {
  // Only a blank in the name causes quoting: "my patch.exe" appears as "\"my patch.exe\"". Other
  // characters are left as they are.
  const bool quoted = programFileName.find(' ') != std::string::npos;
  const std::string program = quoted ? "\"" + programFileName + "\"" : programFileName;
  std::string text = "Usage: " + program + " [option]...\n\n";
  text +=
      "A program that was never stamped is a packer: it builds a patch executable from a "
      "folder.\n"
      "A patch executable is an installer: it writes the files it carries into the installed "
      "application's folder.\n\n";
  text += "Options (an unknown option is ignored):\n" + columns(kOptions);
  text += "\nExit codes of an unattended install (the first that applies), and of a start "
          "that could not show its dialog:\n" +
          code_columns();
  // The pack's two codes come from the enum, like the table's, so they read "exits 0 ... and 1"
  // and follow any renumbering.
  text += "An unattended pack exits " + std::to_string(exit_code::kDone) +
          " when it built the patch and " + std::to_string(exit_code::kPackFailed) +
          " when it did not.\n";
  // The environment block comes last, after the pack sentence. Its widest left text is "LC_ALL,
  // LC_MESSAGES, LANG" (25 characters), so its meanings start 29 characters in.
  if (withEnvironment) {
    text += "\nEnvironment (what stands in for Windows on Linux):\n" + columns(kEnvironment);
  }
  return text;
}

}  // namespace mendkit
