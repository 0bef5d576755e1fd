// The one place where a file error that ended an action is reported.
#pragma once

#include <new>
#include <string>

#include "app/dialog_view.h"
#include "platform/file_error.h"

namespace mendkit {

// The caption of file-error boxes: the program file's name without extension.
std::string program_title();

// Runs one message handler. A FileError it raises ends the action at that
// point and is shown in a stop box with the cause text; the dialog's state
// stays as the action left it. Nothing may propagate into the system's window
// code, so exhausted memory and anything else are shown the same way.
template <typename Handler>
void run_guarded(DialogView& view, Handler&& handler) noexcept {
  try {
    try {
      handler();
    } catch (const platform::FileError& error) {
      view.stop_box(error.message(), program_title());
    } catch (const std::bad_alloc&) {
      view.stop_box("Out of memory.", program_title());
    } catch (...) {
      view.stop_box("An unexpected error ended the action.", program_title());
    }
  } catch (...) {
    // Even the box failed: there is nothing left to report with.
  }
}

}  // namespace mendkit
