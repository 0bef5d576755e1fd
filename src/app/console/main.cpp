// Linux entry point: the console front-end of the program.
#include <iostream>

#include "app/application_settings.h"
#include "app/dialog_state.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  mendkit::DialogState state;
  mendkit::parse_command_line(state.options, argc, argv);
  mendkit::decide_mode_and_options(state, mendkit::app_settings());
  std::cout << mendkit::describe_startup(state, mendkit::app_settings());
  return 0;
}
