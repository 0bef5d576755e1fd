// Windows entry point of the GUI program.
#include <windows.h>

#include <cstdlib>

#include "app/application_settings.h"
#include "app/dialog_state.h"
#include "app/startup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  mendkit::DialogState state;
  // The runtime's argument vector: blanks separate, double quotes group.
  mendkit::parse_command_line(state.options, __argc, __argv);
  mendkit::decide_mode_and_options(state, mendkit::app_settings());
  const std::string summary = mendkit::describe_startup(state, mendkit::app_settings());
  MessageBoxA(nullptr, summary.c_str(), "Mendkit", MB_OK);
  return 0;
}
