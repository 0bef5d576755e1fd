// The usage text on Windows: one message box, and the same text on standard
// output when the program has one, so that scripts can read it (and only
// there where no box can be shown).
#include <windows.h>

#include "app/mendkit_app.h"
#include "core/usage_text.h"

namespace mendkit {

namespace {

// A GUI program has a standard output only when its starter gave it one: a
// file or a pipe a script redirected it to, or an inherited console. Started
// from Explorer or a plain console prompt it has none (cmd does not wait for
// a GUI program, so attaching to its console would print into the next
// prompt); then the box alone shows the text.
void write_to_standard_output(const std::string& text) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE || GetFileType(out) == FILE_TYPE_UNKNOWN) {
    return;
  }
  for (std::size_t at = 0; at < text.size();) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(text.size() - at);
    if (!WriteFile(out, text.data() + at, size, &written, nullptr) || written == 0) return;
    at += written;
  }
}

}  // namespace

// Without a display (or a visible desktop) standard output alone has it.
void show_usage(const std::string& programFileName) {
  const std::string text = usage_text(programFileName, false);
  write_to_standard_output(text);
  if (!dialog_unavailable().empty()) return;
  MessageBoxA(nullptr, text.c_str(), programFileName.c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace mendkit
